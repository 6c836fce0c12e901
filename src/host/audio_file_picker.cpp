/*
 * Runs the Open dialog behind the File buttons, filling the box with a chosen name, or running the
 * owner's hook and then the no-file message.
 */
#include "host/audio_file_picker.h"

#include "runtime/dialogs.h"

bool AudioFilePicker::pick(ToolWindow& owner, TextBox& fileBox, const std::function<void()>& beforeMessage) {
    Dialogs& dialogs = owner.suite().dialogs();
    const QString chosen = dialogs.openFile(kDialogTitle, fileBox.text(), kFilter);
    if (!chosen.isEmpty()) {
        fileBox.setText(chosen);
        return true;
    }
    if (beforeMessage) beforeMessage();
    dialogs.messageBox(kNoFileText, kNoFileTitle, MsgButtons::Ok, MsgIcon::Information);
    return false;
}

// Unwraps the control so both overloads share one dialog path.
bool AudioFilePicker::pick(ToolWindow& owner, Ctl<TextBox>& fileBox,
                           const std::function<void()>& beforeMessage) {
    return pick(owner, *fileBox, beforeMessage);
}
