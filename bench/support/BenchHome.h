#pragma once
#include <QString>

/// Makes `folder` the program's folder for a benchmark: the settings read from it and the project database
/// made there from the template, as at a first start. False, told on stderr, when there is no template.
[[nodiscard]] bool useBenchHome(const QString& folder);
