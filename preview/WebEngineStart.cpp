#include "preview/WebEngineStart.h"

#include <QCoreApplication>
#include <QOpenGLContext>

QT_BEGIN_NAMESPACE
// Qt GUI's own setter of the global share context (exported for Qt
// WebEngine, which declares it the same way).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace {

QOpenGLContext *unusedShareContext = nullptr;

void DropShareContext()
{
    if (QOpenGLContext::globalShareContext() == unusedShareContext)
        qt_gl_set_global_share_context(nullptr);
    delete unusedShareContext;
    unusedShareContext = nullptr;
}

} // namespace

void PrepareWebEngine()
{
    if (unusedShareContext || QCoreApplication::instance())
        return;
    // Both Qt WebEngine's start-up routine and QGuiApplication (with
    // Qt::AA_ShareOpenGLContexts) make the global share context only when
    // there is none. A context object that is never created takes its place:
    // it costs nothing, and software composition needs none.
    unusedShareContext = new QOpenGLContext;
    qt_gl_set_global_share_context(unusedShareContext);
    qAddPostRoutine(DropShareContext);
}
