#pragma once

#include "fax/fxf_page_decoder.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QCursor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <optional>
#include <vector>

namespace lks::fax {

// Shows one page of an FXF file at a time: scaled, scrolled by keys, scroll bars and mouse,
// with page navigation, a marked rectangle, rotation and loading by drag and drop. Each
// window owns one page decoder. Operations return 0 or a negative result code.
class FaxViewerWindow : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit FaxViewerWindow(QWidget* parent = nullptr);
    ~FaxViewerWindow() override;

    // An empty name unloads. -2 for a missing file, -8001 for one that is not FXF (the file
    // shown before stays), else a decoding error.
    int LoadFile(const QString& fileName);
    QString FileName() const { return fileName_; }

    void SetForegroundColor(const QColor& colour);
    void SetBackgroundColor(const QColor& colour);
    // Horizontal multiplier and divisor, vertical multiplier and divisor; an equal pair
    // counts as 1:1.
    void SetScale(int horizMult, int horizDiv, int vertMult, int vertDiv);
    int HorizMult() const { return horizMult_; }
    int HorizDiv() const { return horizDiv_; }
    int VertMult() const { return vertMult_; }
    int VertDiv() const { return vertDiv_; }
    // Line steps in pixels; 0 keeps a step. A page step is 10 line steps.
    void SetScrollSteps(int horizontal, int vertical);

    int MarkAll();
    int MarkRect(const QRect& rect);  // in displayed-image coordinates
    int CopyMark();
    std::optional<QRect> Mark() const { return mark_; }

    void SetWhitespaceLimits(int from, int to);
    // Option 0, kDecodeDoubleHeight or kDecodeHalfWidth for standard-resolution pages.
    void SetAutoScaleOption(unsigned option);

    // A decoded page for the caller to keep; a null image above the count or on failure.
    QImage PageBitmap(int page);
    int PageCount() const { return static_cast<int>(pages_.size()); }
    int CurrentPage() const { return pages_.empty() ? 0 : currentPage_; }
    int GoToPage(int page);  // -1002 for 0 or above the count
    void NextPage();
    void PrevPage();
    void FirstPage();
    void LastPage();

    void BeginUpdate();
    void EndUpdate();

    // 0 none, 1 a quarter turn clockwise, 2 a half turn, 3 a quarter turn counter-clockwise.
    int Rotate(int rotation);
    int Rotation() const { return rotation_; }

    int SetLoadWholeFax(bool on);
    bool LoadWholeFax() const { return loadWholeFax_; }
    void SetBusyCursor(const QCursor& cursor) { busyCursor_ = cursor; }
    void SetDesignCaption(const QString& caption);

    // The current page's rectangle, empty without a file.
    QRect PageRect() const;
    // Flags of the page header last read.
    int PageFlags() const { return decoder_.PageHeader().flags; }
    // How many pages are held decoded.
    int DecodedPageCount() const;
    QSize DisplayedSize() const { return displayed_; }
    // Loads the first of dropped files as LoadFile does: fileDropped on success, else
    // viewerError with the code.
    void DropFiles(const QList<QUrl>& urls);
    QPoint ScrollOffset() const;

  signals:
    void pageShown(int page);
    void viewerError(int code);
    void fileDropped(const QString& fileName);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    int Decode(int page, QImage& image);
    void ShowPage();
    void UpdateScrollBars();
    void FreePages();
    void ExtendMark(QPoint viewportPoint);
    void AutoScroll();
    QImage ScaledPage() const;
    QImage Colourise(QImage image) const;

    FxfPageDecoder decoder_;
    QString fileName_;
    std::vector<QImage> pages_;  // null when not decoded; 1 is black
    int currentPage_ = 1;
    bool loadWholeFax_ = false;
    QCursor busyCursor_{Qt::ArrowCursor};
    QColor foreground_{Qt::black};
    QColor background_{Qt::white};
    int horizMult_ = 1, horizDiv_ = 1, vertMult_ = 1, vertDiv_ = 1;
    int horizStep_ = 8, vertStep_ = 8;
    int rotation_ = 0;
    QSize displayed_;
    mutable QImage scaledCache_;
    std::optional<QRect> mark_;
    QPoint markStart_;
    bool marking_ = false;
    QPoint lastPointer_;
    QTimer autoScroll_;
    bool updatesSuspended_ = false;
    QString designCaption_;
};

}  // namespace lks::fax
