#pragma once
#include "ui/UrlListQuery.h"

/// The URL list as the project binder drives it: at every project change it is given the rows to show.
class UrlListBinding
{
public:
    virtual ~UrlListBinding() = default;

    /// Whether the user ticked "Show all URLs".
    [[nodiscard]] virtual bool showAllTicked() const = 0;

    /// Shows the rows of the query (hiding "Show all URLs" unless it is offered).
    virtual void bindUrls(const UrlListQuery& query) = 0;
};
