#pragma once
// CDataObject: what a file dragged out of the program carries, one file as a URI in
// "text/uri-list", which file managers and our own views read as a dropped file. The drag offers
// copying only: the receiver decides what to do with the file, the source is never moved.

#include <QDrag>
#include <QImage>
#include <QMimeData>

#include <memory>
#include <string>

class CDataObject : public QMimeData {
    Q_OBJECT
public:
    // The full path of the file as its one URI.
    explicit CDataObject(const std::string& path);
};

// The one drop action a drag of ours offers.
inline constexpr Qt::DropActions kClipartDragActions = Qt::CopyAction;

// A drag of the file from the source, its picture the thumbnail with the colour key (20, 20, 20)
// clear and the cursor at its centre; run it with exec(kClipartDragActions).
std::unique_ptr<QDrag> MakeClipartDrag(QObject* source, const std::string& path, const QImage& picture);
