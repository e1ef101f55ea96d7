#pragma once
// The file dialogs the libraries ask for: the open-file dialog of the import commands and the save
// dialog of the output. Filters come in the program's form, "name|*.ext;*.ext|name|*.ext||".

#include <QFileDialog>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>

#include "foundation/services/AppOpenFileDialog.h"
#include "foundation/services/AppOutputHooks.h"

// The program's filter as Qt's name filters: "name (*.ext *.ext)" each.
QStringList QtNameFilters(const std::string& filter);

// The dialogs, not yet run, with the request's settings.
std::unique_ptr<QFileDialog> MakeOpenFileDialog(const utOpenFileDialogRequest& request, QWidget* parent = nullptr);
std::unique_ptr<QFileDialog> MakeSaveFileDialog(const utSaveFileDialogRequest& request, QWidget* parent = nullptr);

// Run them: the chosen path, none on Cancel.
std::optional<std::string> QtOpenFileDialog(const utOpenFileDialogRequest& request);
std::optional<std::string> QtSaveFileDialog(const utSaveFileDialogRequest& request);
