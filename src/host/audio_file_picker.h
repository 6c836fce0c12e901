#pragma once
// The file chooser behind every "File" button that names an audio file. The dialog starts from
// the box's current text; whatever name the dialog holds when it closes decides, so a cancel
// with a non-empty box simply gives the box's own text back.
#include "runtime/tool_window.h"

#include <QString>
#include <functional>

namespace AudioFilePicker {

inline const QString kFilter = QStringLiteral("*.wav, *.mp2, *.mp3, *.mid|*.wav;*.mp2;*.mp3;*.mid");
inline const QString kDialogTitle = QStringLiteral("Open");
inline const QString kNoFileText = QStringLiteral(" You must select an audio file");
inline const QString kNoFileTitle = QStringLiteral("Error No File selected");

// Shows the Open dialog for `fileBox` of `owner`. A non-empty file name goes into the box and
// true is returned. An empty one leaves the box as it was, runs `beforeMessage` (where the
// owner makes its transmitter safe first) and then tells the user to choose a file.
bool pick(ToolWindow& owner, TextBox& fileBox, const std::function<void()>& beforeMessage = {});
bool pick(ToolWindow& owner, Ctl<TextBox>& fileBox, const std::function<void()>& beforeMessage = {});

} // namespace AudioFilePicker
