// The memo's document layout: the plain-text layout of the edit control with
// the page markup coloured lazily, block by block, just before a block is
// laid out for display, and with exact display-line counts for blocks never
// shown.
#pragma once

#include <QElapsedTimer>
#include <QFont>
#include <QPlainTextDocumentLayout>
#include <QTextOption>
#include <QTimer>

#include <QTextBlock>

#include <array>
#include <utility>
#include <vector>

class THighlightLayout : public QPlainTextDocumentLayout
{
    Q_OBJECT

public:
    explicit THighlightLayout(QTextDocument *document);

    // True when block carries the colours of its current text.
    bool IsColoured(const QTextBlock &block) const;
    // Colours block unless it is coloured already; the block is laid out
    // again when it is next needed.
    void EnsureColoured(const QTextBlock &block);
    // How many times a block has been coloured since the layout was made.
    qint64 ColouredBlockCount() const { return m_colouredBlocks; }

    // Display-line counts. The edit control lays blocks out only when it
    // shows them, and a block not laid out counts as one line whatever its
    // length, so with word wrap the line numbers below an unseen long
    // paragraph would be too small. The counter measures such blocks in the
    // background, a few milliseconds at a time, and stores their true counts
    // in the document, where the control's own line numbers (scroll bar,
    // firstLineNumber()) find them.
    //
    // lineWidth is the width a line of the view is laid out to.
    void CountDisplayLines(qreal lineWidth);
    // True when every block's display-line count is exact.
    bool DisplayLinesCounted() const;

    QRectF blockBoundingRect(const QTextBlock &block) const override;

signals:
    // The background count changed some blocks' line counts.
    void DisplayLinesChanged();

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    enum class Flush { None, Probing, Swallowing };
    struct Change
    {
        int from = -1;
        int removed = 0;
        int added = 0;
        bool operator==(const Change &) const = default;
    };

    static int ColourKey(const QTextBlock &block);
    void ApplyFormats(const QTextBlock &block);
    void SettleEdit();
    void ColourOutsideChange(const QTextBlock &block);
    void ColourForLayout(const QTextBlock &block);
    void SwallowPendingChange(int position);
    void HandleChange(int from, int charsRemoved, int charsAdded);

    void RestartCount(int fromBlock);
    void CountSlice();
    int MeasureDisplayLines(const QTextBlock &block);
    bool SurelyOneLine(QStringView text) const;
    void PrepareAdvances();

    Flush m_flush = Flush::None;
    Change m_probed;
    int m_changeDepth = 0;
    bool m_inContentsChange = false;
    bool m_appliedInChange = false;
    int m_blockCount = 1; // what the base layout last saw
    int m_settledRevision = 0; // the document revision of the last completed edit
    // Blocks coloured while an edit was being reported, valid once it is done.
    std::vector<std::pair<QTextBlock, int>> m_promotions;
    qint64 m_colouredBlocks = 0;

    // The background count.
    QTimer m_countTimer;
    qreal m_countWidth = -1;
    QString m_countFontKey;
    QTextOption m_countOption;
    int m_countedUpTo = 0; // blocks before this one have exact counts
    std::array<float, 0x0530> m_advance{}; // < 0: measure with a layout
    float m_tabAdvance = 0;
};
