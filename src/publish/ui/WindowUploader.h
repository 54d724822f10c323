#pragma once
#include "generators/PublishUploader.h"

/// The publishing runs' uploads in modal upload windows that close themselves when done; the log goes into
/// the project folder and, when asked, into the automation logs.
class WindowUploader final : public PublishUploader
{
public:
    [[nodiscard]] UploadReport upload(const UploadRequest& request) override;
};
