// The open-file and save-file dialogs over QFileDialog.
#include "app/qt/QtFileDialogs.h"

#include <QApplication>

QStringList QtNameFilters(const std::string& filter)
{
    // "name|patterns|name|patterns||": pairs up to the empty name that ends the list.
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts[i].trimmed();
        if (name.isEmpty())
            break;
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            pattern = pattern.trimmed();
        // A name that already shows its patterns, "Files (*.dxf)", is not given them twice; one
        // with brackets of its own, "Post (mm)", still is (the dialog takes the last brackets).
        const QString shown = QStringLiteral("(") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
        filters << (name.endsWith(shown) ? name : name + QLatin1Char(' ') + shown);
    }
    return filters;
}

namespace {

void Apply(QFileDialog& dialog, const std::string& defaultExtension, const std::string& filter)
{
    const QStringList filters = QtNameFilters(filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
    dialog.setOption(QFileDialog::DontUseNativeDialog, false);
    dialog.setSizeGripEnabled(true);
}

std::optional<std::string> Run(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

} // namespace

std::unique_ptr<QFileDialog> MakeOpenFileDialog(const utOpenFileDialogRequest& request, QWidget* parent)
{
    auto dialog = std::make_unique<QFileDialog>(parent ? parent : QApplication::activeWindow());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::ReadOnly, false);
    Apply(*dialog, request.defaultExtension, request.filter);
    // The import commands asked for an overwrite prompt, which an open dialog never shows.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    if (request.folder) {
        // The folder fields' browser: folders of the file system only.
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
        dialog->setNameFilters({});
        if (!request.startFolder.empty())
            dialog->setDirectory(QString::fromStdString(request.startFolder));
        if (!request.title.empty())
            dialog->setWindowTitle(QString::fromStdString(request.title));
    }
    return dialog;
}

std::unique_ptr<QFileDialog> MakeSaveFileDialog(const utSaveFileDialogRequest& request, QWidget* parent)
{
    auto dialog = std::make_unique<QFileDialog>(parent ? parent : QApplication::activeWindow());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    Apply(*dialog, request.defaultExtension, request.filter);
    if (!request.defaultName.empty())
        dialog->selectFile(QString::fromStdString(request.defaultName));
    return dialog;
}

std::optional<std::string> QtOpenFileDialog(const utOpenFileDialogRequest& request)
{
    return Run(*MakeOpenFileDialog(request));
}

std::optional<std::string> QtSaveFileDialog(const utSaveFileDialogRequest& request)
{
    return Run(*MakeSaveFileDialog(request));
}
