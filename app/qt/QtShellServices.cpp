// The Qt side of the shell's services in one record.
#include "app/qt/QtShellServices.h"

#include "app/qt/FormDialog.h"
#include "app/qt/QtClipboard.h"
#include "app/qt/QtFileDialogs.h"
#include "app/qt/QtKeyState.h"
#include "app/qt/QtMessageBox.h"
#include "app/qt/QtPrintDialog.h"

ShellServices MakeQtShellServices(QtMenuSource menus)
{
    ShellServices services;
    services.messageHandler = static_cast<MessageHandler*>(&GetQtMessageBoxHandler());
    // Over what the registrations installed (the 3D view's rotary display).
    utAppHooks app = InstallAppHooks({});
    InstallAppHooks(app);
    app.isKeyDown = &QtIsKeyDown;
    services.appHooks = app;
    services.clipboard = static_cast<kcIClipboard*>(&GetQtClipboard());
    services.openFileDialog = utOpenFileDialog(&QtOpenFileDialog);
    utOutputHooks output;
    output.saveFileDialog = &QtSaveFileDialog;
    output.printDialog = &QtPrintDialog;
    services.outputHooks = output;
    services.popupMenu = MakeQtPopupMenuHook(std::move(menus));
    services.modalDialogs = utModalDialogRunner(&RunQtModalDialog);
    return services;
}
