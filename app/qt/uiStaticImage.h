#pragma once
// uiStaticImage: a picture from the program's resources (a PNG in the rcc resources), drawn
// stretched to the control's size; nothing without one. uiHyperlinkImage adds a link that a click
// opens, with the hand cursor over it.

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

class uiStaticImage : public QWidget {
    Q_OBJECT
public:
    explicit uiStaticImage(QWidget* parent = nullptr);

    // Replaces the picture by the resource of that id and type (":/PNG/913.png" for (913, "PNG"));
    // false, the former picture gone, when none can be made.
    bool LoadImage(int resourceId, const QString& type = QStringLiteral("PNG"));
    // The same from any path Qt reads (a resource path or a file).
    bool LoadImageFrom(const QString& path);
    const QImage& Image() const { return m_image; }

    static QString ResourcePath(int resourceId, const QString& type);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};

class uiHyperlinkImage : public uiStaticImage {
    Q_OBJECT
public:
    explicit uiHyperlinkImage(QWidget* parent = nullptr);

    void SetLink(const QString& link) { m_link = link; }
    const QString& GetLink() const { return m_link; }

    // How links are opened: the desktop's handler (QDesktopServices) unless replaced (tests).
    using Opener = std::function<bool(const QString& link)>;
    static Opener SetOpener(Opener opener);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_link;
};
