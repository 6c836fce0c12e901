#include "webview/web_graphics.h"

#include <QList>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

bool softwareRenderer(const QString& renderer) {
    // Mesa's rasterizers (llvmpipe, also under zink; softpipe; the old swrast and its X11 one),
    // Google's SwiftShader and the Basic Render Driver under WSL's D3D12.
    static const char* const kSoftware[] = {
        "llvmpipe",    "softpipe",           "swrast", "software rasterizer", "mesa x11",
        "swiftshader", "basic render driver"};
    for (const char* name : kSoftware)
        if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive)) return true;
    return false;
}

namespace {

// Qt Quick's names for its software scene graph, matched as Qt Quick matches them.
bool softwareScene(const QByteArray& backend) {
    return backend == "software" || backend == "softwarecontext";
}

bool hasFlag(const QByteArray& flags, const QByteArray& flag) {
    for (const QByteArray& given : flags.simplified().split(' '))
        if (given == flag || given.startsWith(flag + '=')) return true;
    return false;
}

} // namespace

QByteArray userSceneBackend() {
    const QByteArray older = qgetenv("QMLSCENE_DEVICE");
    return older.isEmpty() ? qgetenv("QT_QUICK_BACKEND") : older;
}

WebGraphics chooseWebGraphics(const QByteArray& userBackend, const QByteArray& chromiumFlags,
                              const std::function<QString()>& renderer) {
    WebGraphics choice{{}, chromiumFlags};
    bool software = false;
    if (!userBackend.isEmpty()) {
        // Asked for by name too, so that the engine, which reads QT_QUICK_BACKEND before
        // QMLSCENE_DEVICE when it settles its own GPU use, takes the scene graph Qt Quick takes.
        choice.sceneBackend = userBackend;
        software = softwareScene(userBackend);
    } else {
        // No OpenGL at all draws nothing on the OpenGL path either.
        const QString name = renderer();
        software = name.isEmpty() || softwareRenderer(name);
        if (software) choice.sceneBackend = "software";
    }
    // The engine's own compositing on a software OpenGL costs as much again, and a software
    // scene cannot take its frames as textures anyway.
    if (software && !hasFlag(chromiumFlags, "--disable-gpu"))
        choice.chromiumFlags = (chromiumFlags.trimmed() + " --disable-gpu").trimmed();
    return choice;
}

QString openGlRenderer() {
    QOpenGLContext context;
    if (!context.create()) return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return {};
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return renderer;
}
