// The open-file and save-file dialogs over QFileDialog.
#include "app/qt/QtFileDialogs.h"

#include <QApplication>
#include <QDir>

#include <filesystem>
#include <system_error>

#include "foundation/files/utDataFolders.h"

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

namespace fs = std::filesystem;

// The folder of the last file a dialog was answered with, as the system's dialogs remember it for
// the program; empty before the first.
QString& LastFolder()
{
    static QString folder;
    return folder;
}

bool IsFolder(const QString& path)
{
    std::error_code ec;
    return !path.isEmpty() && fs::is_directory(fs::path(path.toStdString()), ec);
}

// Where a dialog opens when its request names no folder: the last folder a file was chosen in,
// else the public files folder, else the home folder. Never the program's working folder, which
// may be any folder at all (the file system's root, for a program started from a desktop).
QString StartFolder()
{
    if (IsFolder(LastFolder()))
        return LastFolder();
    fs::path files;
    if (GetPublicFilesFolder({}, false, files, false))
        return QString::fromStdString(files.string());
    return QDir::homePath();
}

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
    const std::string chosen = dialog.selectedFiles().front().toStdString();
    const fs::path folder =
        dialog.fileMode() == QFileDialog::Directory ? fs::path(chosen) : fs::path(chosen).parent_path();
    if (!folder.empty())
        LastFolder() = QString::fromStdString(folder.string());
    return chosen;
}

} // namespace

std::unique_ptr<QFileDialog> MakeOpenFileDialog(const utOpenFileDialogRequest& request, QWidget* parent)
{
    auto dialog = std::make_unique<QFileDialog>(parent ? parent : QApplication::activeWindow());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::ReadOnly, false);
    dialog->setDirectory(StartFolder());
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
    // The name is offered in its own folder when it has one, else in the start folder, and with
    // the extension it will be saved with, so that Save takes it as it stands.
    const fs::path given(request.defaultName);
    const QString folder = QString::fromStdString(given.parent_path().string());
    dialog->setDirectory(given.is_absolute() && IsFolder(folder) ? folder : StartFolder());
    QString name = QString::fromStdString(given.is_absolute() ? given.filename().string() : request.defaultName);
    const QString suffix = QLatin1Char('.') + QString::fromStdString(request.defaultExtension);
    if (!name.isEmpty() && suffix.size() > 1 && !name.endsWith(suffix, Qt::CaseInsensitive))
        name += suffix;
    if (!name.isEmpty())
        dialog->selectFile(name);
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
