// TMemo: the page text area. Plain-text editing with the page markup painted
// in colour, and a caret report (CaretMoved) for the status bar.
#pragma once

#include "editor/HighlightLayout.h"
#include "editor/MemoMarks.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>

#include <memory>

class QFontMetricsF;
class QPainter;

class TMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TMemo(QWidget *parent = nullptr);
    ~TMemo() override;

    // Reports line (display line, from 1, wrapped lines counted as shown)
    // and column (from the start of that display line, from 0) of the caret,
    // or of the selection's start, through CaretMoved when either differs
    // from the last report; the first report always goes out. Nothing is
    // measured while nobody follows CaretMoved, nor while typed text waits
    // (see keyPressEvent): the report follows when it goes in.
    void CaretPositionReport();
    int CaretLine();
    int CaretColumn();
    // True while keys typed on a huge line wait to go in (see keyPressEvent).
    bool TypedTextWaits() const { return !m_typed.isEmpty(); }

    // Replaces the selection (or inserts at the caret) with text as one undo
    // step; the caret ends after it. Does nothing in read-only mode.
    void InsertAtCaret(const QString &text);

    // Replaces the selection (or inserts at the caret) with the clipboard's
    // text, as one undo step. Does nothing in read-only mode. Every paste
    // (keys, menus, the middle button) comes here: Qt's own paste path
    // crashes when the clipboard's owner has gone (Qt 6.4, X11).
    void Paste(QClipboard::Mode mode = QClipboard::Clipboard);

    // The selection as plain text, paragraph separators turned into "\n".
    QString SelectedText();

    bool WordWrap() const;
    void SetWordWrap(bool wrap);

    // Marks over the colours (problems, misspellings). A marker is not owned:
    // remove it before it goes. Adding or removing one redraws the marks.
    void AddMarker(TMemoMarker *marker);
    void RemoveMarker(TMemoMarker *marker);
    // The marks of blocks first..last (block numbers, clamped to the page)
    // have changed: shown blocks are drawn again at once, the others when
    // next shown.
    void RemarkBlocks(int first, int last);
    // The tool tips of the marks under a point of the viewport, one a line.
    QString MarkToolTip(const QPoint &point);

    // The document layout that colours the text; tests read its counters.
    THighlightLayout *HighlightLayout() const { return m_layout; }

signals:
    void CaretMoved(int line, int column);

protected:
    void paintEvent(QPaintEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Plain text typed on a huge block waits, and goes in with the keys that
    // arrive with it as one edit when the program waits for input again.
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Dropped local files are pages to open, not text: the memo leaves them
    // to its window (Qt passes a refused drag on to the parent).
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    struct CaretPlace
    {
        int line = 1;
        int column = 0;
    };
    CaretPlace Caret();
    qreal LineWidth();
    void UpdateNearView();
    THighlightLayout::Span ShownSpan(const QTextBlock &block, qreal top);
    void PaintBlocks(QRect area);
    void DrawPieceEndArrow(QPainter &painter, const QTextLine &line, const QPointF &origin,
                           const QFontMetricsF &metrics) const;
    qreal PieceEndArrowRoom() const;
    void KeepTextBlack();
    void InsertPlain(QString text);
    QString SelectionText() const;
    // Typing on a huge block, see keyPressEvent.
    class TInputWatch;
    bool KeyWaits(const QKeyEvent *event);
    bool DeleteAcrossSoftBreak(const QKeyEvent *event);
    bool MoveAcrossSoftBreak(const QKeyEvent *event);
    void KeepTypingPlain();
    void InputArrives(QObject *target, QEvent *event);
    void InsertTyped();
    void TypingMayPause();
    void AddMarks(const QTextBlock &block, THighlightLayout::Span part, QList<QTextLayout::FormatRange> &ranges) const;

    THighlightLayout *m_layout = nullptr;
    QList<TMemoMarker *> m_markers;
    CaretPlace m_reported{0, -1}; // no report made yet
    QTimer m_reportTimer;
    bool m_reporting = false;
    bool m_settingPalette = false;
    void KeepCaretSteady();
    QString m_typed; // typed on a huge block, not inserted yet
    QElapsedTimer m_typedSince; // since the first key of m_typed
    QElapsedTimer m_lastTyped;  // since its last key
    QTimer m_typingPause;
    int m_flashTime = -1; // the caret's flash time while it is kept steady, else -1
    std::unique_ptr<TInputWatch> m_inputWatch;
};
