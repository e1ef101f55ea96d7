#pragma once
// CGetFolderControl: the folder field of the forms, a line edit holding a folder path with a small
// browse button (control id 100) 1 pixel to its right, as high as the field and 8/10 of that wide,
// over the rules of app/FolderField.h. The button opens the folder chooser of the file dialogs.

#include <QLineEdit>
#include <QPointer>
#include <string>

class QPushButton;

class CGetFolderControl : public QLineEdit {
    Q_OBJECT
public:
    explicit CGetFolderControl(QWidget* parent = nullptr);
    ~CGetFolderControl() override;

    // Options (bit 0: browsing disabled, the folder must exist on saving) and the chooser's title.
    void SetOptions(int options, std::string title);
    std::string GetFolder() const;
    void SetFolder(const std::string& folder);
    // Made in the field's parent, once; false without a parent.
    bool CreateBrowseButton();
    QPushButton* BrowseButton() const { return m_button; }
    // Runs the chooser from the field's folder; true when a folder was chosen (it is then shown).
    bool Browse();
    // The form's check on saving (message 913 when a required folder is missing).
    bool Validate() const;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceButton();

    QPointer<QPushButton> m_button;
    int m_options = 0;
    std::string m_title;
};
