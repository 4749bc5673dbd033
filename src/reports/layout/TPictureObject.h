#pragma once

#include <QObject>
#include <QTextObjectInterface>

class QTextDocument;
class QTextImageFormat;

namespace vmr::reports {

// Draws the pictures of a laid-out text: metafiles from their own records (vector output,
// their text stays text in a PDF), other pictures from their image resource.
class TPictureObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;

    // The text's layout draws its pictures through a handler it owns.
    static void Install(QTextDocument& text);
    // A picture's size in points: as the text gives it, the rest from its image's proportions.
    static QSizeF SizeInPoints(const QTextDocument* doc, const QTextImageFormat& format);

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
        const QTextFormat& format) override;
};

} // namespace vmr::reports
