#include "program/ProgramWindows.h"

#include "app/qt/FormWindow.h"
#include "forms/modelling/qt/QtModelTreeView.h"
#include "forms/toolpath/qt/QtToolpathListView.h"
#include "forms/toolpath/uiProfileAdvancedTabs.h"

void RegisterProgramWindows()
{
    // The profile form's option pages are child windows of its form window.
    SetOptionPageWindows({[](utTaskPanelDlg& owner, utTaskPanelDlg& page, int templateId) {
                              FormWindow* window = FormWindow::MakeChildFormWindow(owner, page, templateId);
                              return uiOptionPageWindow{window, FormWindow::DestroyChildFormWindow(window)};
                          },
                          &FormWindow::PlaceChildFormWindow});
    // The toolpath lists' widget for their templates' list kind.
    RegisterToolpathListWidgets();
    // The component tree pane's list.
    QtModelTreeView::Register();
}
