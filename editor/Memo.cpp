#include "editor/Memo.h"

#include "editor/BlockPainter.h"
#include "editor/HighlightLayout.h"
#include "editor/SoftBreaks.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QLabel>
#include <QHelpEvent>
#include <QMetaMethod>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBlock>
#include <QToolTip>
#include <QWindow>

#include <utility>

namespace {

// Qt lays a changed block out whole, some 0.3 to 0.4 µs a character here:
// past 64K characters a key's layout (20 ms and more) takes a good part of
// the time between two keys of fast typing, and keys start to pile up one
// layout each. On such a block typed text waits for the program to be idle
// (see TMemo::keyPressEvent). Below it typing is Qt's own, key by key.
constexpr int TypingWaitsBlock = 1 << 16;
// While keys keep coming less than TypingPauseMs apart, waiting text waits
// for the next one too, up to LongestTypingWaitMs: a burst of typing then
// shares a layout, where it took one for every 400 ms or so of typing.
constexpr int TypingPauseMs = 60;
constexpr int LongestTypingWaitMs = 500;

} // namespace

// While typed text waits: every event of the whole program that carries the
// user's next step (a key, a shortcut, a click, a drop, a window closing,
// the focus leaving) inserts it first, so that nothing (a menu's save
// command, a dialog taking the selection) sees the page without it and the
// order of the user's input never changes. Installed on the application
// only while text waits.
class TMemo::TInputWatch : public QObject
{
public:
    explicit TInputWatch(TMemo *memo) : m_memo(memo) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        m_memo->InputArrives(watched, event);
        return false;
    }

private:
    TMemo *m_memo;
};

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    // A document of our own, laid out by the colouring layout.
    auto *doc = new QTextDocument(this);
    m_layout = new THighlightLayout(doc);
    doc->setDocumentLayout(m_layout);
    doc->setDefaultFont(font());
    m_layout->setPaintDevice(viewport());
    m_layout->SetPieceEndRoom(PieceEndArrowRoom());
    setDocument(doc);

    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    KeepTextBlack();

    m_layout->SetCaretSource([this] { return textCursor().position(); });
    m_layout->SetMarkSource([this](const QTextBlock &block, THighlightLayout::Span part,
                                   QList<QTextLayout::FormatRange> &ranges) { AddMarks(block, part, ranges); });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &TMemo::CaretPositionReport);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &TMemo::KeepCaretSteady);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &TMemo::KeepTypingPlain);
    connect(this, &QPlainTextEdit::textChanged, this, &TMemo::KeepCaretSteady);
    connect(this, &QPlainTextEdit::textChanged, this, &TMemo::CaretPositionReport);
    // Scrolling, resizing and re-wrapping can come in bursts: one report when
    // the burst is over (it may have to lay the caret's block out again).
    m_reportTimer.setSingleShot(true);
    m_reportTimer.setInterval(0);
    connect(&m_reportTimer, &QTimer::timeout, this, &TMemo::CaretPositionReport);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        UpdateNearView();
        m_reportTimer.start();
    });
    connect(m_layout, &QAbstractTextDocumentLayout::documentSizeChanged, &m_reportTimer, qOverload<>(&QTimer::start));
    connect(m_layout, &THighlightLayout::DisplayLinesChanged, &m_reportTimer, qOverload<>(&QTimer::start));
    m_inputWatch = std::make_unique<TInputWatch>(this);
    // All keys that arrived while the last one was being laid out have been
    // handled once the program is about to wait for input again.
    if (auto *dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TMemo::TypingMayPause);
    m_typingPause.setSingleShot(true);
    connect(&m_typingPause, &QTimer::timeout, this, &TMemo::TypingMayPause);
}

// Plain words are drawn in the text colour, so it is black whatever the
// palette says (only the coloured classes carry colours of their own).
void TMemo::KeepTextBlack()
{
    if (m_settingPalette || palette().color(QPalette::Text) == Qt::black)
        return;
    m_settingPalette = true;
    QPalette blackText = palette();
    blackText.setColor(QPalette::Text, Qt::black);
    setPalette(blackText);
    m_settingPalette = false;
}

void TMemo::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        KeepTextBlack();
    if (event->type() == QEvent::FontChange)
        m_layout->SetPieceEndRoom(PieceEndArrowRoom());
}

// The display line: the control's own count of lines above the caret's block
// (firstLineNumber(), a tree look-up, so a keystroke costs the same on any
// page) plus the caret's line inside its block. Blocks the control has laid
// out count their wrapped lines; the others are counted by the layout's
// background pass (see THighlightLayout::CountDisplayLines), which goes
// through the document a few milliseconds at a time after a load, a re-wrap
// or a large paste. Until it has passed the caret, a long unseen paragraph
// above it counts as one line; then the report is exact (so is the scroll
// bar). The alternative, laying out everything above the caret on demand,
// would make Ctrl+End on a large page take seconds.
TMemo::CaretPlace TMemo::Caret()
{
    const int position = textCursor().selectionStart();
    const QTextBlock block = document()->findBlock(position);
    CaretPlace place;
    if (!block.isValid())
        return place;
    m_layout->blockBoundingRect(block); // lays the block out (coloured) if it is not
    const int inBlock = position - block.position();
    int lineInBlock = 0;
    place.column = inBlock;
    if (const QTextLayout *layout = block.layout(); layout && layout->lineCount() > 0) {
        const QTextLine line = layout->lineForTextPosition(inBlock);
        if (line.isValid()) {
            lineInBlock = line.lineNumber();
            place.column = inBlock - line.textStart();
        }
    }
    place.line = block.firstLineNumber() + lineInBlock + 1;
    return place;
}

int TMemo::CaretLine()
{
    InsertTyped();
    return Caret().line;
}

int TMemo::CaretColumn()
{
    InsertTyped();
    return Caret().column;
}

void TMemo::CaretPositionReport()
{
    if (m_reporting || !m_typed.isEmpty() || !isSignalConnected(QMetaMethod::fromSignal(&TMemo::CaretMoved)))
        return;
    // Reported once the block is laid out (the layout announces it).
    if (m_layout->IsSettling(document()->findBlock(textCursor().selectionStart())))
        return;
    m_reporting = true;
    const CaretPlace place = Caret();
    if (place.line != m_reported.line || place.column != m_reported.column) {
        m_reported = place;
        emit CaretMoved(place.line, place.column);
    }
    m_reporting = false;
}

// The width a line is laid out to, read from a laid-out line so that it is
// exactly what the control used.
qreal TMemo::LineWidth()
{
    const QTextBlock top = firstVisibleBlock();
    if (const QTextLayout *layout = top.isValid() ? top.layout() : nullptr; layout && layout->lineCount() > 0)
        return layout->lineAt(0).width();
    return viewport()->width() - 2 * document()->documentMargin();
}

// The part of a laid-out block that lies in the viewport, block at top.
THighlightLayout::Span TMemo::ShownSpan(const QTextBlock &block, qreal top)
{
    const QTextLayout *layout = block.layout();
    const qreal height = viewport()->height();
    THighlightLayout::Span shown;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        if (top + line.rect().bottom() < 0)
            continue;
        if (top + line.y() > height)
            break;
        int from = line.textStart();
        int to = from + line.textLength();
        if (lineWrapMode() == NoWrap) {
            const qreal left = -contentOffset().x();
            from = line.xToCursor(left);
            to = line.xToCursor(left + viewport()->width());
        }
        shown.from = shown.from < 0 ? from : std::min(shown.from, from);
        shown.to = std::max(shown.to, to);
    }
    return shown;
}

void TMemo::paintEvent(QPaintEvent *event)
{
    // Colour the blocks about to be painted that are not coloured yet (most
    // were, when they were laid out), and long blocks where their coloured
    // part does not reach the screen. Nothing else of the page is touched.
    UpdateNearView();
    const QRect area = event->rect();
    qreal top = contentOffset().y();
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && top <= area.bottom(); block = block.next()) {
        if (!block.isVisible())
            continue;
        m_layout->EnsureColoured(block);
        qreal height = blockBoundingRect(block).height();
        if (block.length() > THighlightLayout::LongBlock) {
            if (const THighlightLayout::Span shown = ShownSpan(block, top); shown.from >= 0) {
                m_layout->EnsureColouredAround(block, shown);
                height = blockBoundingRect(block).height();
            }
        }
        top += height;
    }
    PaintBlocks(area);
    m_layout->CountDisplayLines(LineWidth());
}

// The edit control's own painting, with each block drawn in its colours
// (DrawColouredBlock) where the control draws its plain layout.
void TMemo::PaintBlocks(QRect area)
{
    QPainter painter(viewport());
    QPointF offset = contentOffset();
    const QRect viewportRect = viewport()->rect();
    const qreal documentWidth = m_layout->documentSize().width();
    // Waves of underlines start where the text does.
    painter.setBrushOrigin(offset);
    // The right margin stays clear of whole-line selections.
    const int right = int(offset.x() + std::max<qreal>(viewportRect.width(), documentWidth) -
                          document()->documentMargin() + cursorWidth());
    area.setRight(std::min(area.right(), right));
    painter.setClipRect(area);

    const QAbstractTextDocumentLayout::PaintContext context = getPaintContext();
    painter.setPen(context.palette.text().color());
    const QFontMetricsF metrics(document()->defaultFont(), viewport());
    const bool editable = !isReadOnly();
    const bool caretShown = editable || (textInteractionFlags() & Qt::TextSelectableByKeyboard);
    // Without word wrap each piece of a long line (see SoftBreaks) is a line
    // on screen: an arrow after a piece's end says the line goes on.
    const bool markPieceEnds = lineWrapMode() == NoWrap && SoftBreaks::Present(document());

    QTextBlock block = firstVisibleBlock();
    for (; block.isValid(); block = block.next()) {
        const QRectF rect = blockBoundingRect(block).translated(offset);
        if (!block.isVisible()) {
            offset.ry() += rect.height();
            continue;
        }
        if (rect.bottom() >= area.top() && rect.top() <= area.bottom()) {
            const QTextLayout *layout = block.layout();
            const int start = block.position();
            const int length = block.length();
            QList<QTextLayout::FormatRange> selections;
            for (const QAbstractTextDocumentLayout::Selection &range : context.selections) {
                const int from = range.cursor.selectionStart() - start;
                const int to = range.cursor.selectionEnd() - start;
                if (from < length && to > 0 && to > from) {
                    selections.append({from, to - from, range.format});
                } else if (!range.cursor.hasSelection() &&
                           range.format.hasProperty(QTextFormat::FullWidthSelection) &&
                           block.contains(range.cursor.position())) {
                    // A whole-line mark needs only a position on the line.
                    const QTextLine line = layout->lineForTextPosition(range.cursor.position() - start);
                    int lineLength = line.textLength();
                    if (line.textStart() + lineLength == length - 1)
                        ++lineLength; // and the line's end
                    selections.append({line.textStart(), lineLength, range.format});
                }
            }
            const bool drawCaret =
                caretShown && context.cursorPosition >= start && context.cursorPosition < start + length;
            // In overwrite mode the caret is the character it stands on, in
            // reverse colours, unless it stands at the line's end.
            const bool caretAsBlock =
                drawCaret && overwriteMode() && context.cursorPosition != start + length - 1;
            if (caretAsBlock) {
                QTextLayout::FormatRange caret{context.cursorPosition - start, 1, {}};
                caret.format.setForeground(palette().base());
                caret.format.setBackground(palette().text());
                selections.append(caret);
            }
            // The text of an ordinary block is at hand; a long one's would be
            // a copy of the whole block for a screen of it.
            const QString text = length <= THighlightLayout::LongBlock ? block.text() : QString();
            DrawColouredBlock(painter, *layout, text, offset, m_layout->Colours(block), selections, area, metrics);
            if (markPieceEnds && layout->lineCount() > 0 && SoftBreaks::Continues(block.next()))
                DrawPieceEndArrow(painter, layout->lineAt(layout->lineCount() - 1), offset + layout->position(),
                                  metrics);
            if (drawCaret && !caretAsBlock) {
                layout->drawCursor(&painter, offset, context.cursorPosition - start, cursorWidth());
            } else if (editable && context.cursorPosition < -1 && !layout->preeditAreaText().isEmpty()) {
                // The caret inside text an input method is composing.
                const int inPreedit = -(context.cursorPosition + 2);
                layout->drawCursor(&painter, offset, layout->preeditAreaPosition() + inPreedit, cursorWidth());
            }
        }
        offset.ry() += rect.height();
        if (offset.y() > viewportRect.height())
            break;
    }
    if (backgroundVisible() && !block.isValid() && offset.y() <= area.bottom() &&
        (centerOnScroll() || verticalScrollBar()->maximum() == verticalScrollBar()->minimum()))
        painter.fillRect(QRect(QPoint(area.left(), int(offset.y())), area.bottomRight()), palette().window());
}

// A grey arrow after line's end (its trailing blanks included), pointing
// on: a quarter cell from the end, three quarters long.
void TMemo::DrawPieceEndArrow(QPainter &painter, const QTextLine &line, const QPointF &origin,
                              const QFontMetricsF &metrics) const
{
    const qreal cell = metrics.horizontalAdvance(u'x');
    const qreal left = origin.x() + line.cursorToX(line.textStart() + line.textLength()) + cell / 4;
    const qreal right = left + cell * 3 / 4;
    const qreal middle = origin.y() + line.y() + line.ascent() - metrics.xHeight() / 2;
    const qreal head = cell / 3;
    QPainterPath arrow(QPointF(left, middle));
    arrow.lineTo(right, middle);
    arrow.moveTo(right - head, middle - head);
    arrow.lineTo(right, middle);
    arrow.lineTo(right - head, middle + head);
    const QPen pen = painter.pen();
    painter.setPen(QPen(palette().color(QPalette::PlaceholderText), std::max<qreal>(1, metrics.lineWidth())));
    painter.drawPath(arrow);
    painter.setPen(pen);
}

qreal TMemo::PieceEndArrowRoom() const
{
    // A line's width leaves out its trailing blank; a piece ends in one.
    return QFontMetricsF(font()).horizontalAdvance(u'x') * 2.5;
}

// The blocks on screen and a screen each way, by a count of lines that is
// never too small (a block has at least one line).
void TMemo::UpdateNearView()
{
    const int first = firstVisibleBlock().blockNumber();
    const int screen = viewport()->height() / std::max(1, fontMetrics().lineSpacing()) + 1;
    m_layout->SetNearView({first - screen, first + 2 * screen});
}

TMemo::~TMemo()
{
    if (m_flashTime >= 0)
        QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
    if (auto *application = QCoreApplication::instance())
        application->removeEventFilter(m_inputWatch.get());
    m_layout->SetCaretSource({}); // the layout goes with the document, after this
    m_layout->SetMarkSource({});
}

void TMemo::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    m_reportTimer.start();
}

// A key on a huge block costs a layout of the whole block (Qt's plain-text
// layout redoes a changed block whole: some 300 to 400 ms for a million
// characters), so keys typed faster than that would pile up and be worked
// off one layout each, long after the typing stopped. There typed text
// waits in m_typed and goes in as one edit when the program is about to
// wait for input again and the keys have paused (or waited long enough):
// the keys that arrived during one layout, and those typed right after
// them, share the next. It goes in through Qt's own typing path, once, so
// the undo step, the caret, ensureCursorVisible and the caret report are
// those of typing the keys one by one. Only text Qt would insert as it is
// waits: a selection is replaced by the first key at once (Qt makes that
// key an undo step of its own), and overwrite mode, read-only and anything
// not printable keep Qt's own handling, after the waiting text.
void TMemo::keyPressEvent(QKeyEvent *event)
{
    if (KeyWaits(event)) {
        if (m_typed.isEmpty()) {
            QCoreApplication::instance()->installEventFilter(m_inputWatch.get());
            m_typedSince.start();
        }
        m_lastTyped.start();
        m_typed += event->text();
        event->accept();
        TypingMayPause();
        return;
    }
    InsertTyped();
    if (event->matches(QKeySequence::Paste)) {
        Paste();
        event->accept();
    } else if (DeleteAcrossSoftBreak(event) || MoveAcrossSoftBreak(event)) {
        event->accept();
    } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
               (event->modifiers() & Qt::ShiftModifier)) {
        // Qt would put a line separator (U+2028) there, which a page file
        // cannot hold: Shift+Enter breaks the line like Enter.
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text(),
                        event->isAutoRepeat(), ushort(event->count()));
        QPlainTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
    } else {
        QPlainTextEdit::keyPressEvent(event);
    }
    CaretPositionReport();
}

// Text typed into an empty piece (see SoftBreaks) is plain.
void TMemo::KeepTypingPlain()
{
    if (!SoftBreaks::Present(document()))
        return;
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection() && SoftBreaks::IsBreakFormat(cursor.charFormat()))
        setCurrentCharFormat(SoftBreaks::WithoutBreak(cursor.charFormat()));
}

// A soft break is no character of the page (see SoftBreaks): a deletion
// next to one goes through it to the character beyond, as it would on the
// one line the page has there, in one undo step.
bool TMemo::DeleteAcrossSoftBreak(const QKeyEvent *event)
{
    if (isReadOnly() || !SoftBreaks::Present(document()))
        return false;
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        return false;
    const bool backspace = event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier);
    const bool deleteKey = event->matches(QKeySequence::Delete);
    const bool back = backspace || event->matches(QKeySequence::DeleteStartOfWord);
    const bool forward = deleteKey || event->matches(QKeySequence::DeleteEndOfWord);
    if (!(back && cursor.atBlockStart() && SoftBreaks::Continues(cursor.block())) &&
        !(forward && cursor.atBlockEnd() && SoftBreaks::Continues(cursor.block().next())))
        return false;
    cursor.beginEditBlock();
    if (back) {
        // The break, and those of pieces emptied before it.
        while (cursor.atBlockStart() && SoftBreaks::Continues(cursor.block()))
            cursor.deletePreviousChar();
        if (backspace)
            cursor.deletePreviousChar();
        else
            cursor.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
    } else {
        while (cursor.atBlockEnd() && SoftBreaks::Continues(cursor.block().next()))
            cursor.deleteChar();
        if (deleteKey)
            cursor.deleteChar();
        else
            cursor.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
    return true;
}

// The end of a piece and the start of the next are one place of the page:
// a step left or right there goes on to the next character, as it would
// over a wrapped line's end.
bool TMemo::MoveAcrossSoftBreak(const QKeyEvent *event)
{
    if (!SoftBreaks::Present(document()))
        return false;
    const bool selectRight = event->matches(QKeySequence::SelectNextChar);
    const bool selectLeft = event->matches(QKeySequence::SelectPreviousChar);
    const bool right = selectRight || event->matches(QKeySequence::MoveToNextChar);
    const bool left = selectLeft || event->matches(QKeySequence::MoveToPreviousChar);
    if (!(left || right))
        return false;
    QTextCursor cursor = textCursor();
    const bool select = selectRight || selectLeft;
    if (!select && cursor.hasSelection())
        return false; // the selection collapses to its side, as usual
    const QTextCursor::MoveMode mode = select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    bool crossed = false;
    if (right) {
        while (cursor.atBlockEnd() && SoftBreaks::Continues(cursor.block().next())) {
            cursor.movePosition(QTextCursor::NextBlock, mode);
            crossed = true;
        }
    } else {
        while (cursor.atBlockStart() && SoftBreaks::Continues(cursor.block())) {
            cursor.movePosition(QTextCursor::PreviousBlock, mode);
            cursor.movePosition(QTextCursor::EndOfBlock, mode);
            crossed = true;
        }
    }
    if (!crossed)
        return false;
    cursor.movePosition(right ? QTextCursor::NextCharacter : QTextCursor::PreviousCharacter, mode);
    setTextCursor(cursor);
    ensureCursorVisible();
    return true;
}

bool TMemo::KeyWaits(const QKeyEvent *event)
{
    if (isReadOnly() || overwriteMode() ||
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const QString text = event->text();
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); }))
        return false;
    if (!m_typed.isEmpty())
        return true;
    const QTextCursor cursor = textCursor();
    return !cursor.hasSelection() && cursor.block().length() > TypingWaitsBlock;
}

void TMemo::InputArrives(QObject *target, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        // Keys that join the waiting text. The window gets them first and
        // hands them to its focus widget; shortcuts are tried before.
        if ((target == this || (target == window()->windowHandle() && hasFocus())) &&
            KeyWaits(static_cast<const QKeyEvent *>(event)))
            return;
        break;
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::ContextMenu:
    case QEvent::Drop:
    case QEvent::FocusOut:
    case QEvent::Close:
        break;
    default:
        // Key releases, moves of the mouse, the wheel, timers, paints: none
        // of them reads or changes the text.
        return;
    }
    InsertTyped();
}

// After a key, when the program is about to wait for input, and when the
// pause timer runs out: the waiting text goes in unless keys are still
// coming.
void TMemo::TypingMayPause()
{
    if (m_typed.isEmpty())
        return;
    const qint64 pause = TypingPauseMs - m_lastTyped.elapsed();
    const qint64 longest = LongestTypingWaitMs - m_typedSince.elapsed();
    if (pause > 0 && longest > 0) {
        m_typingPause.start(int(std::min(pause, longest)));
        return;
    }
    InsertTyped();
}

void TMemo::InsertTyped()
{
    if (m_typed.isEmpty())
        return;
    m_typingPause.stop();
    QCoreApplication::instance()->removeEventFilter(m_inputWatch.get());
    // A key of its own that no shortcut or key binding matches: Qt inserts
    // its text as typing.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, std::exchange(m_typed, {}));
    QPlainTextEdit::keyPressEvent(&typed);
    CaretPositionReport();
}

// A block too long for its glyphs to be kept (see
// THighlightLayout::CachedBlockLimit) is laid out again each time it is
// drawn, and a blinking caret draws it twice a second: a line of several
// million characters would keep the program busy doing nothing. The caret
// stays on, without blinking, while it is in such a block and the memo has
// the focus. The flash time is the whole program's setting (Qt's text
// controls follow it as it changes); it is given back as the caret leaves.
void TMemo::KeepCaretSteady()
{
    const bool steady = hasFocus() && textCursor().block().length() > THighlightLayout::CachedBlockLimit;
    if (steady == (m_flashTime >= 0))
        return;
    QStyleHints *hints = QGuiApplication::styleHints();
    if (steady) {
        m_flashTime = hints->cursorFlashTime();
        hints->setCursorFlashTime(0);
    } else {
        hints->setCursorFlashTime(std::exchange(m_flashTime, -1));
    }
}

void TMemo::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    KeepCaretSteady();
}

void TMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    KeepCaretSteady();
}

void TMemo::keyReleaseEvent(QKeyEvent *event)
{
    QPlainTextEdit::keyReleaseEvent(event);
    CaretPositionReport();
}

void TMemo::mousePressEvent(QMouseEvent *event)
{
    QPlainTextEdit::mousePressEvent(event);
    CaretPositionReport();
}

void TMemo::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle button pastes the X selection; Qt's own paste path would
    // take it (see Paste()).
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() && !isReadOnly()) {
        setTextCursor(cursorForPosition(event->position().toPoint()));
        Paste(QClipboard::Selection);
        event->accept();
    } else {
        QPlainTextEdit::mouseReleaseEvent(event);
    }
    CaretPositionReport();
}

namespace {

bool HoldsLocalFiles(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return false;
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); });
}

} // namespace

void TMemo::dragEnterEvent(QDragEnterEvent *event)
{
    if (HoldsLocalFiles(event->mimeData()))
        return event->ignore();
    QPlainTextEdit::dragEnterEvent(event);
}

void TMemo::dragMoveEvent(QDragMoveEvent *event)
{
    if (HoldsLocalFiles(event->mimeData()))
        return event->ignore();
    QPlainTextEdit::dragMoveEvent(event);
}

void TMemo::InsertAtCaret(const QString &text)
{
    InsertTyped();
    if (isReadOnly())
        return;
    // An edit block of its own: the document would otherwise merge
    // insertions made one after the other into one undo step.
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    setTextCursor(cursor);
}

void TMemo::Paste(QClipboard::Mode mode)
{
    InsertTyped();
    if (isReadOnly())
        return;
    // The clipboard's text alone, inserted here: Qt's own paste
    // (QWidgetTextControl::insertFromMimeData) crashes when nobody owns the
    // X clipboard, while QClipboard::text() then gives empty text.
    const QString text = QGuiApplication::clipboard()->text(mode);
    if (!text.isEmpty())
        InsertPlain(text);
}

// Drops: the text only, like a paste.
void TMemo::insertFromMimeData(const QMimeData *source)
{
    if (source && source->hasText() && !isReadOnly())
        InsertPlain(source->text());
}

void TMemo::InsertPlain(QString text)
{
    // Line and paragraph separators from other programs become ordinary
    // line breaks: a page file has no other kind.
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(QChar::ParagraphSeparator, u'\n');
    InsertAtCaret(text);
    ensureCursorVisible();
}

// The keyboard's copy and cut and drag and drop take the selection as it
// stands: Qt's own plain text would turn no-break spaces into blanks.
QMimeData *TMemo::createMimeDataFromSelection() const
{
    auto *data = new QMimeData;
    data->setText(SelectionText());
    return data;
}

QString TMemo::SelectedText()
{
    InsertTyped();
    return SelectionText();
}

QString TMemo::SelectionText() const
{
    return SoftBreaks::SelectedText(textCursor());
}

bool TMemo::WordWrap() const
{
    return lineWrapMode() != QPlainTextEdit::NoWrap;
}

void TMemo::SetWordWrap(bool wrap)
{
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    CaretPositionReport();
}

// ---- Marks ----

void TMemo::AddMarker(TMemoMarker *marker)
{
    if (!marker || m_markers.contains(marker))
        return;
    m_markers.append(marker);
    RemarkBlocks(0, document()->blockCount() - 1);
}

void TMemo::RemoveMarker(TMemoMarker *marker)
{
    if (m_markers.removeAll(marker) > 0)
        RemarkBlocks(0, document()->blockCount() - 1);
}

// After the colours, so that a mark's underline wins over a keyword's.
void TMemo::AddMarks(const QTextBlock &block, THighlightLayout::Span part,
                     QList<QTextLayout::FormatRange> &ranges) const
{
    for (const TMemoMarker *marker : m_markers) {
        for (const TMemoMark &mark : marker->Marks(block, part.from, part.to)) {
            if (mark.length > 0)
                ranges.append({mark.start, mark.length, mark.format});
        }
    }
}

void TMemo::RemarkBlocks(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, document()->blockCount() - 1);
    if (first > last)
        return;
    // Only the mark of "coloured" goes: the block keeps its lines and is
    // coloured again, once, when it is next painted.
    // Counted here: each blockNumber() would walk the document's block tree.
    int number = first;
    for (QTextBlock block = document()->findBlockByNumber(first); block.isValid() && number <= last;
         block = block.next(), ++number)
        m_layout->Uncolour(block);
    // Only those on screen are drawn again, not the whole screen: the
    // spelling's answers and the check's come a few lines at a time.
    qreal top = contentOffset().y();
    const int width = viewport()->width();
    const int height = viewport()->height();
    QTextBlock block = firstVisibleBlock();
    for (number = block.blockNumber(); block.isValid() && top < height && number <= last;
         block = block.next(), ++number) {
        const qreal blockHeight = blockBoundingRect(block).height();
        if (number >= first)
            viewport()->update(QRectF(0, top, width, blockHeight).toAlignedRect());
        top += blockHeight;
    }
}

QString TMemo::MarkToolTip(const QPoint &point)
{
    if (m_markers.isEmpty())
        return {};
    const QTextBlock block = cursorForPosition(point).block();
    const QTextLayout *layout = block.isValid() ? block.layout() : nullptr;
    if (!layout || layout->lineCount() == 0)
        return {};
    const QPointF local = QPointF(point) - blockBoundingGeometry(block).translated(contentOffset()).topLeft();
    // The character under the point, not the nearest caret place: nothing
    // beside the text's end or between lines.
    int index = -1;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        if (local.y() < line.y() || local.y() >= line.y() + line.height())
            continue;
        if (local.x() < line.x() || local.x() >= line.x() + line.naturalTextWidth())
            break;
        const int at = line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
        if (at >= line.textStart() && at < line.textStart() + line.textLength())
            index = at;
        break;
    }
    if (index < 0)
        return {};
    QStringList tips;
    for (const TMemoMarker *marker : m_markers) {
        for (const TMemoMark &mark : marker->Marks(block, index, index + 1)) {
            if (index >= mark.start && index < mark.start + mark.length && !mark.toolTip.isEmpty() &&
                !tips.contains(mark.toolTip))
                tips.append(mark.toolTip);
        }
    }
    return tips.join(u'\n');
}

bool TMemo::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = MarkToolTip(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QPlainTextEdit::viewportEvent(event);
}
