#pragma once
// How the browser view draws. Qt WebEngine shows its pages through Qt Quick, by default on
// OpenGL: where OpenGL runs on the processor (Mesa's llvmpipe on a machine without a GPU driver
// or behind a remote desktop), every repaint of the window around the view, down to a caret's
// blink, composes the whole window in software. Qt Quick's software scene graph, with the
// engine's own GPU use off, repaints only what changed there.
#include <QByteArray>
#include <QString>
#include <functional>

// Whether an OpenGL renderer, as its driver names it, draws on the processor.
bool softwareRenderer(const QString& renderer);

struct WebGraphics {
    // The scene graph to ask for: the user's, software, or empty to leave Qt's own choice.
    QByteArray sceneBackend;
    // The browser engine's flags as they are to be.
    QByteArray chromiumFlags;
};

// The scene graph the user named for Qt Quick, read as Qt Quick reads it: QMLSCENE_DEVICE, the
// older name, before QT_QUICK_BACKEND (an empty one names nothing); empty when neither names one.
QByteArray userSceneBackend();

// The choice before the engine starts. userBackend is the user's scene graph (userSceneBackend()),
// empty when unset: it is never overridden, and is asked for by name as Qt Quick takes it;
// chromiumFlags is QTWEBENGINE_CHROMIUM_FLAGS, only added to. renderer is asked only when the
// choice is the suite's, and gives the platform's OpenGL renderer, empty when it has none.
WebGraphics chooseWebGraphics(const QByteArray& userBackend, const QByteArray& chromiumFlags,
                              const std::function<QString()>& renderer);

// The renderer of the OpenGL the platform gives windows, empty when it gives none.
QString openGlRenderer();
