// The main window's spelling: the "Проверка орфографии" toggle, the loading
// of the dictionaries, and the popup menu's items on a misspelt word.
#include "app/LMEditor.h"

#include "editor/Memo.h"
#include "editor/SpellMarker.h"
#include "platform/ErrorBox.h"
#include "platform/Failure.h"
#include "platform/ProductFolders.h"
#include "spell/SpellChecker.h"

#include <QMenu>
#include <QTextBlock>

namespace {

const QString PersonalDictionaryName = QStringLiteral("Dictionary.txt");

QString PersonalDictionaryPath()
{
    return ProductFolders::SettingsFolder() + u'/' + PersonalDictionaryName;
}

} // namespace

void TForm1::SetDictionaryFolders(const QStringList &folders)
{
    m_dictionaryFolders = folders;
    ShowSpellingAvailability();
}

// A few file look-ups, no loading: the item is disabled, with the packages
// to install as its hint, when no dictionary is there.
void TForm1::ShowSpellingAvailability()
{
    const QStringList missing = SpellChecker::MissingPackagesIn(m_dictionaryFolders);
    const QString hint = SpellChecker::HintForMissing(missing);
    const bool available = missing.size() < 2;
    spelling1->setEnabled(available);
    spelling1->setChecked(available && m_spellingWanted);
    spelling1->setToolTip(hint.isEmpty() ? spelling1->text() : hint);
    spelling1->setStatusTip(hint);
    ApplySpelling();
}

// The dictionaries load on a worker when the memo first shows a word to
// check, not at start: an empty window does not hold them.
void TForm1::ApplySpelling()
{
    const bool on = spelling1->isEnabled() && spelling1->isChecked();
    m_spelling->SetDictionaries(m_dictionaryFolders, PersonalDictionaryPath());
    m_spelling->SetEnabled(on);
}

void TForm1::spelling1Click()
{
    m_spellingWanted = spelling1->isChecked();
    ApplySpelling();
    // Turned on by hand: the words to come are checked at once.
    m_spelling->Load();
}

// The files may have gone between the look-up and the load.
void TForm1::SpellMarkerLoaded()
{
    const std::shared_ptr<SpellChecker> checker = m_spelling->Checker();
    if (checker && !checker->IsAvailable()) {
        spelling1->setEnabled(false);
        spelling1->setChecked(false);
        spelling1->setToolTip(checker->MissingDictionariesHint());
        spelling1->setStatusTip(checker->MissingDictionariesHint());
        m_spelling->SetEnabled(false);
    }
}

void TForm1::Memo1ContextMenu(const QPoint &pos)
{
    PreparePopupSpelling(Memo1->cursorForPosition(pos).position());
    PopupMenu1->exec(Memo1->mapToGlobal(pos));
    RemovePopupSpelling();
}

void TForm1::PreparePopupSpelling(int position)
{
    RemovePopupSpelling();
    const std::shared_ptr<SpellChecker> checker = m_spelling->Checker();
    if (!checker || !m_spelling->IsEnabled())
        return;
    const std::optional<TDocumentWord> word = m_spelling->MisspeltWordAt(position);
    if (!word)
        return;
    m_popupWordStart = word->start;
    QTextCursor selection(Memo1->document());
    selection.setPosition(word->start);
    selection.setPosition(word->start + word->length, QTextCursor::KeepAnchor);
    m_popupWord = selection.selectedText();

    QAction *first = PopupMenu1->actions().value(0);
    // Replacing is an edit: refused in read-only mode like the others.
    const bool editable = !Memo1->isReadOnly();
    for (const QString &suggestion : checker->Suggestions(m_popupWord, SpellChecker::MaxSuggestions)) {
        auto action = std::make_unique<QAction>(suggestion);
        action->setEnabled(editable);
        connect(action.get(), &QAction::triggered, this,
                [this, suggestion] { RunCommand([this, &suggestion] { ReplacePopupWord(suggestion); }); });
        PopupMenu1->insertAction(first, action.get());
        m_popupSuggestions.push_back(std::move(action));
    }
    if (m_popupSuggestions.empty()) {
        auto none = std::make_unique<QAction>(QStringLiteral("Нет вариантов"));
        none->setEnabled(false);
        PopupMenu1->insertAction(first, none.get());
        m_popupSuggestions.push_back(std::move(none));
    }
    PopupMenu1->insertAction(first, adddict1);
    PopupMenu1->insertAction(first, skipword1);
    auto separator = std::make_unique<QAction>();
    separator->setSeparator(true);
    PopupMenu1->insertAction(first, separator.get());
    m_popupSuggestions.push_back(std::move(separator));
}

QList<QAction *> TForm1::SuggestionItems() const
{
    QList<QAction *> items;
    for (const auto &action : m_popupSuggestions) {
        if (!action->isSeparator() && action->isEnabled())
            items.append(action.get());
    }
    return items;
}

void TForm1::RemovePopupSpelling()
{
    PopupMenu1->removeAction(adddict1);
    PopupMenu1->removeAction(skipword1);
    m_popupSuggestions.clear(); // a QAction leaves its menus as it goes
}

void TForm1::ReplacePopupWord(const QString &replacement)
{
    if (Memo1->isReadOnly() || m_popupWordStart < 0)
        return;
    QTextCursor cursor(Memo1->document());
    cursor.setPosition(m_popupWordStart);
    cursor.setPosition(m_popupWordStart + int(m_popupWord.size()), QTextCursor::KeepAnchor);
    if (cursor.selectedText() != m_popupWord)
        return; // the text has changed under the menu
    // One undo step of its own, never merged with typing around it.
    cursor.beginEditBlock();
    cursor.insertText(replacement);
    cursor.endEditBlock();
    Memo1->setTextCursor(cursor);
}

void TForm1::adddict1Click()
{
    const std::shared_ptr<SpellChecker> checker = m_spelling->Checker();
    if (!checker || m_popupWord.isEmpty())
        return;
    QString error;
    const bool added = checker->AddToPersonalDictionary(m_popupWord, &error);
    m_spelling->Recheck();
    if (!added)
        throw Failure(error);
}

void TForm1::skipword1Click()
{
    const std::shared_ptr<SpellChecker> checker = m_spelling->Checker();
    if (!checker || m_popupWord.isEmpty())
        return;
    checker->SkipForThisRun(m_popupWord);
    m_spelling->Recheck();
}
