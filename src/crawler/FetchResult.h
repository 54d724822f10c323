#pragma once
#include <QString>

/// GET fetches the page; HEAD asks for its headers only.
enum class FetchMethod
{
    Get,
    Head,
};

/// How long a fetch waits for the answer.
enum class AnswerWait
{
    /// Until the answer is complete or `TimeoutSec` has passed.
    Complete,
    /// About half a second; whatever has arrived by then is the answer.
    Briefly,
};

/// Which redirects a fetch follows.
enum class RedirectScope
{
    /// Any http or https address.
    AnyHost,
    /// Only those that stay on the site: the host asked for, or that host with or without a leading
    /// "www.", by http or https. A redirect elsewhere is the answer (its status is the result) and its
    /// error text names the target; nothing is fetched from there.
    SameSite,
};

/// One fetch to make.
struct FetchRequest
{
    QString url;
    FetchMethod method = FetchMethod::Get;
    AnswerWait wait = AnswerWait::Complete;
    RedirectScope redirects = RedirectScope::AnyHost;
};

/// How one fetch ended (see `PageFetcher` for the codes).
struct FetchResult
{
    /// 200, or a negative fetch result code.
    int code = 0;
    /// The URL asked for.
    QString url;
    /// The URL that answered, after redirects.
    QString realUrl;
    QString errorText;
    QString contents;
    QString headers;
    QString statusText;
    int statusCode = 0;
    double timeDownloadSecs = 0;

    /// The value of the first header of that name (any case) in `headers`; empty when there is none.
    QString header(const QString& name) const;
};
