/*
 * Judges each request by its URL scheme alone, whatever its kind.
 */
#include "nick/PreviewGuard.h"

void TPreviewGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    info.block(info.requestUrl().scheme() != QStringLiteral("data"));
}
