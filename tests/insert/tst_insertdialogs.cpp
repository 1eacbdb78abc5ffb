// The insertion dialogs driven like a user: fields typed, OK or Отмена
// clicked, and the construct they hand back read.
#include "TestSupport.h"
#include "tests/common/ModalWatcher.h"
#include "insert/ColorButton.h"
#include "insert/ImageForm.h"
#include "insert/ImageLinkForm.h"
#include "insert/ImageWidthForm.h"
#include "insert/LinkForm.h"
#include "insert/RunLineForm.h"
#include "platform/SystemColors.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace {

// Lets a data row name a dialog class; MakeDialog turns the value into a new window. Image,
// ImageWidth and ImageLink are the kinds that MakeImageDialog accepts.
enum class Kind { Link, Image, ImageWidth, ImageLink, RunLine };

// Hands out a new dialog on each call, so a test starts from the initial field values and not from
// what another test typed. The caller owns it.
std::unique_ptr<TInsertDialog> MakeDialog(Kind kind)
{
    switch (kind) {
    case Kind::Link:
        return std::make_unique<TLinkF>();
    case Kind::Image:
        return std::make_unique<TImageF>();
    case Kind::ImageWidth:
        return std::make_unique<TImageWidthF>();
    case Kind::ImageLink:
        return std::make_unique<TImageLinkF>();
    case Kind::RunLine:
        return std::make_unique<TRunLineF>();
    }
    // Reached only for a value outside the enumerators. The switch has no default label, so a
    // compiler can warn when a new kind is left out.
    return {};
}

// Same as MakeDialog, but typed so that the common picture fields can be reached. The downcast is
// unchecked, so the kind has to be one of the three asserted, and Q_ASSERT does nothing in a
// release build. release() passes ownership on to the new pointer.
std::unique_ptr<TImageDialog> MakeImageDialog(Kind kind)
{
    Q_ASSERT(kind == Kind::Image || kind == Kind::ImageWidth || kind == Kind::ImageLink);
    return std::unique_ptr<TImageDialog>(static_cast<TImageDialog *>(MakeDialog(kind).release()));
}

// What the dialog handed back, or "<nothing>" when it handed back nothing.
QString Construct(const TInsertDialog &dialog)
{
    // An absent result must not look like an empty construct. The constructs expected in these
    // tests begin with ^, so the placeholder cannot match one of them.
    return dialog.Result().value_or(QStringLiteral("<nothing>"));
}

// The field a picture dialog adds to the common ones.
QLineEdit *ExtraField(TImageDialog *dialog)
{
    // Gives the width field of the sized picture or the address field of the picture link. A plain
    // picture has neither and gives null, so rows of that kind must leave their extra column null.
    if (auto *width = qobject_cast<TImageWidthF *>(dialog))
        return width->EditW;
    if (auto *link = qobject_cast<TImageLinkF *>(dialog))
        return link->Edit2;
    return nullptr;
}

// Waits until the window is really on screen, since focus, clicks and visibility are tested next.
// QVERIFY returns from the function it stands in, which is why this helper returns void; a failure
// is recorded, but the calling test goes on.
void Show(QDialog &dialog)
{
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
}

// Replaces a field's content by typing, as a user would.
void Type(QLineEdit *edit, const QString &text)
{
    // With the old content deleted first, an empty text simply empties the field.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    TypeText(edit, text);
}

// Types into the combo box's own line edit instead of choosing from the list, so texts that are
// not in the list, such as bmp, can be entered too.
void Type(QComboBox *combo, const QString &text)
{
    Type(combo->lineEdit(), text);
}

// Labels from the top of the window down.
QStringList LabelsTopDown(const QWidget &window)
{
    // Takes only the window's direct children, because y() is relative to the parent and would not
    // compare across nested widgets. The stable sort keeps labels of equal height in the order in
    // which findChildren gave them.
    QList<QLabel *> labels = window.findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    std::stable_sort(labels.begin(), labels.end(), [](const QLabel *a, const QLabel *b) { return a->y() < b->y(); });
    QStringList texts;
    for (const QLabel *label : labels)
        texts << label->text();
    return texts;
}

} // namespace

// Tests the insertion dialogs and the colour button on their own, without the main window. Each
// test makes its own dialog, shows it, fills fields by key and mouse, closes it through OK,
// Отмена, Enter or Escape and reads the construct through Construct. Because the objects are not
// shared, the tests do not depend on their order, and the ones about remembered fields show the
// same object twice. Modal colour choosers are answered by a ModalWatcher and the palette menu by
// WhenPopup, both set up before the click that opens the window.
class TestInsertDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the rows for a test in the slot of the same name with _data added, so the two
    // names have to be changed together.
    void windows_data();
    void windows();
    void centredOnScreen();
    void cancelGivesNothing_data();
    void cancelGivesNothing();

    void link_data();
    void link();
    void linkChoiceResetsAddress();
    void linkFieldsRemembered();
    void linkEnterPressesOk();

    void image_data();
    void image();
    void imageFieldOrder_data();
    void imageFieldOrder();
    void imageInitialValues_data();
    void imageInitialValues();
    void imageFieldsRemembered_data();
    void imageFieldsRemembered();
    void openWithTheFirstFieldFocused();
    void imageEnterPressesOk_data();
    void imageEnterPressesOk();

    void runLine_data();
    void runLine();
    void runLineInitialValues();
    void runLineSystemColour();
    void runLineOtherColour();
    void runLineFieldsRemembered();
    void typedCombosStartOnTheShownEntry_data();
    void typedCombosStartOnTheShownEntry();

    void colorPaletteEntries();
    void colorButtonDropDown();
    void colorButtonOtherColours();
    void colorButtonSwatch();
    void colorButtonSignals();
};

// Each row names the entry shown at first and the one after it in the list. The combo column
// matters for the running line only, where it tells the two lists apart.
void TestInsertDialogs::typedCombosStartOnTheShownEntry_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("combo"); // for the running line: 0 type, 1 direction
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("below");
    QTest::newRow("picture format") << Kind::Image << 0 << "jpg" << "png";
    QTest::newRow("sized picture format") << Kind::ImageWidth << 0 << "jpg" << "png";
    QTest::newRow("picture-link format") << Kind::ImageLink << 0 << "jpg" << "png";
    QTest::newRow("running-line type") << Kind::RunLine << 0 << "Scroll" << "Slide";
    QTest::newRow("running-line direction") << Kind::RunLine << 1 << "left" << "right";
}

// The entry a typed-text list shows is its chosen entry, so Down goes to the
// one below it.
void TestInsertDialogs::typedCombosStartOnTheShownEntry()
{
    QFETCH(Kind, kind);
    QFETCH(int, combo);
    QFETCH(QString, shown);
    QFETCH(QString, below);
    TMemo memo;
    const auto dialog = MakeDialog(kind, &memo);
    QComboBox *box = nullptr;
    if (auto *runLine = qobject_cast<TRunLineF *>(dialog.get()))
        box = combo == 0 ? runLine->ComboBoxType : runLine->ComboBoxPosition;
    else
        box = static_cast<TImageDialog *>(dialog.get())->ComboBox2;
    QCOMPARE(box->currentText(), shown);
    // The text of an editable combo box can differ from its current item, so the index is checked
    // as well as the text.
    QCOMPARE(box->itemText(box->currentIndex()), shown);
    Show(*dialog);
    // Down moves from the current index, not from the text. In gif, jpeg, jpg, png the entry jpg
    // has index 2, so Down gives png; with the index left at 0 it would give jpeg.
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentText(), below);
}

// The labels are listed as they stand from top to bottom. The added field sits in different
// places: the width comes below the name, the picture link's address above it.
void TestInsertDialogs::windows_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("link") << Kind::Link << "Ссылка" << QSize(302, 136)
                          << QStringList{"Текст ссылки:", "Адрес:"};
    QTest::newRow("image") << Kind::Image << "Рисунок" << QSize(304, 151)
                           << QStringList{"ID картинки:", "Формат рисунка:", "Название:"};
    QTest::newRow("sized image") << Kind::ImageWidth << "Рисунок" << QSize(310, 176)
                                 << QStringList{"ID картинки:", "Формат рисунка:", "Название:", "Ширина:", "пикселей"};
    QTest::newRow("image link") << Kind::ImageLink << "Рисунок-ссылка" << QSize(304, 174)
                                << QStringList{"ID картинки:", "Формат рисунка:", "Ссылка:", "Название:"};
    QTest::newRow("running line") << Kind::RunLine << "Бегущая строка" << QSize(256, 190)
                                  << QStringList{"Текст:", "Тип бегущей строки:", "Цвет текста:", "Цвет фона:",
                                                 "Направление:", "Продолжительность:"};
}

// Caption, fixed size, fonts, labels in order, and every control inside
// the window, not overlapping another, its text not cut off.
void TestInsertDialogs::windows()
{
    QFETCH(Kind, kind);
    QFETCH(QString, caption);
    QFETCH(QSize, size);
    QFETCH(QStringList, labels);
    const auto dialog = MakeDialog(kind);
    Show(*dialog);
    QCOMPARE(dialog->windowTitle(), caption);
    QCOMPARE(dialog->size(), size);
    // Minimum and maximum equal to the size mean that the user cannot resize the window.
    QCOMPARE(dialog->minimumSize(), size);
    QCOMPARE(dialog->maximumSize(), size);
    QCOMPARE(dialog->font().families().first(), QStringLiteral("Tahoma"));
    QCOMPARE(LabelsTopDown(*dialog), labels);
    QCOMPARE(dialog->Button1->text(), QStringLiteral("OK"));
    QVERIFY(dialog->Button1->isDefault());
    QCOMPARE(dialog->Button2->text(), QStringLiteral("Отмена"));

    // Direct children share the dialog's coordinate system, so their geometries can be compared
    // with each other and with the dialog's rect(). Widgets inside a control, such as a combo
    // box's line edit, would overlap it by design and are not in this list.
    const QList<QWidget *> controls = dialog->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (const QWidget *control : controls) {
        // Hidden children take up no place on screen, so they are left out of the layout checks.
        if (!control->isVisible())
            continue;
        QVERIFY2(dialog->rect().contains(control->geometry()), qPrintable(control->objectName() + control->metaObject()->className()));
        for (const QWidget *other : controls) {
            if (other != control && other->isVisible())
                QVERIFY2(!control->geometry().intersects(other->geometry()),
                         qPrintable(QStringLiteral("%1 overlaps %2").arg(control->metaObject()->className(),
                                                                        other->metaObject()->className())));
        }
        // sizeHint() is the room the text needs in the current font. A label narrower than that
        // would show its text cut off.
        if (const auto *label = qobject_cast<const QLabel *>(control))
            QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->text()));
        // Push buttons are left out: styles give them a minimum width of
        // their own, wider than their text needs.
        if (const auto *button = qobject_cast<const QAbstractButton *>(control); button && !qobject_cast<const QPushButton *>(control))
            QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->text()));
    }
}

void TestInsertDialogs::centredOnScreen()
{
    TLinkF dialog;
    Show(dialog);
    const QPoint centre = dialog.screen()->availableGeometry().center();
    // Allows a small rounding difference, counted as horizontal plus vertical distance: 2 and 2
    // pixels pass, 3 and 2 do not. The frame is included, and availableGeometry() leaves out areas
    // such as a task bar.
    QVERIFY2((dialog.frameGeometry().center() - centre).manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1,%2").arg(dialog.frameGeometry().center().x()).arg(dialog.frameGeometry().center().y())));
}

// Both ways out are covered: the Отмена button and the Escape key, which QDialog treats as a
// rejection.
void TestInsertDialogs::cancelGivesNothing_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("escape");
    QTest::newRow("link, Отмена") << Kind::Link << false;
    QTest::newRow("link, Escape") << Kind::Link << true;
    QTest::newRow("image, Отмена") << Kind::Image << false;
    QTest::newRow("sized image, Отмена") << Kind::ImageWidth << false;
    QTest::newRow("image link, Escape") << Kind::ImageLink << true;
    QTest::newRow("running line, Отмена") << Kind::RunLine << false;
}

void TestInsertDialogs::cancelGivesNothing()
{
    QFETCH(Kind, kind);
    QFETCH(bool, escape);
    const auto dialog = MakeDialog(kind);
    Show(*dialog);
    // The search is recursive, so the line edits inside editable combo boxes get an x too. With
    // input present, an empty Result() shows that cancelling discards it.
    for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
        TypeText(edit, QStringLiteral("x"));
    if (escape)
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
    else
        QTest::mouseClick(dialog->Button2, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QVERIFY(!dialog->Result());
}

void TestInsertDialogs::link_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("choice"); // "url", "mail" or empty to leave it
    QTest::addColumn<QString>("typedAddress"); // typed after the prefix; null leaves the field
    QTest::addColumn<bool>("clearAddress");
    QTest::addColumn<QString>("expected");
    QTest::newRow("address left at http://") << "Home" << "" << QString() << false << "^url^http://^Home^";
    QTest::newRow("web address typed") << "Сайт" << "url" << "lumeridge.example/forum" << false
                                       << "^url^http://lumeridge.example/forum^Сайт^";
    QTest::newRow("e-mail address") << "Anna" << "mail" << "anna@mail.example" << false
                                    << "^url^mailto:anna@mail.example^Anna^";
    QTest::newRow("empty text and address") << "" << "" << "" << true << "^url^^^";
    QTest::newRow("caret and colon in the text") << "a^b:c" << "" << QString() << false << "^url^http://^a^b:c^";
    QTest::newRow("address typed whole") << "x" << "" << "ftp://files.example" << true
                                         << "^url^ftp://files.example^x^";
}

// The link as typed; where it goes is the main window's business.
void TestInsertDialogs::link()
{
    QFETCH(QString, text);
    QFETCH(QString, choice);
    QFETCH(QString, typedAddress);
    QFETCH(bool, clearAddress);
    QFETCH(QString, expected);
    TLinkF dialog;
    // The text is set before the window is shown, and the check after Show makes sure that opening
    // the dialog does not clear it.
    dialog.EditText->setText(QStringLiteral("Home"));
    Show(dialog);
    QCOMPARE(dialog.EditText->text(), QStringLiteral("Home"));
    Type(dialog.EditText, text);
    // The choice comes before the address, because switching between URL and E-mail replaces the
    // address field with the new prefix and would wipe out what was typed.
    if (choice == QStringLiteral("mail"))
        QTest::mouseClick(dialog.RadioButton2, Qt::LeftButton);
    else if (choice == QStringLiteral("url"))
        QTest::mouseClick(dialog.RadioButton1, Qt::LeftButton);
    if (clearAddress)
        dialog.EditLink->clear();
    if (!typedAddress.isNull()) {
        // Puts the caret at the end without selecting anything, so the typed part follows the
        // prefix and does not replace it.
        dialog.EditLink->end(false);
        TypeText(dialog.EditLink, typedAddress);
    }
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);

    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(Construct(dialog), expected);
}

// Covers the initial state, then a switch in each direction, each of which puts the bare prefix
// back even over a typed address, and last a click on the choice already made, which must change
// nothing.
void TestInsertDialogs::linkChoiceResetsAddress()
{
    TLinkF dialog;
    Show(dialog);
    QVERIFY(dialog.RadioButton1->isChecked());
    QVERIFY(!dialog.RadioButton2->isChecked());
    QCOMPARE(dialog.RadioButton1->text(), QStringLiteral("URL"));
    QCOMPARE(dialog.RadioButton2->text(), QStringLiteral("E-mail"));
    QCOMPARE(dialog.EditLink->text(), QStringLiteral("http://"));
    QCOMPARE(dialog.EditText->text(), QString());

    Type(dialog.EditLink, QStringLiteral("http://typed.example"));
    QTest::mouseClick(dialog.RadioButton2, Qt::LeftButton);
    QCOMPARE(dialog.EditLink->text(), QStringLiteral("mailto:"));
    Type(dialog.EditLink, QStringLiteral("mailto:a@b.example"));
    QTest::mouseClick(dialog.RadioButton1, Qt::LeftButton);
    QCOMPARE(dialog.EditLink->text(), QStringLiteral("http://"));
    // Clicking the choice already made keeps what was typed.
    Type(dialog.EditLink, QStringLiteral("http://kept.example"));
    QTest::mouseClick(dialog.RadioButton1, Qt::LeftButton);
    QCOMPARE(dialog.EditLink->text(), QStringLiteral("http://kept.example"));
}

void TestInsertDialogs::linkFieldsRemembered()
{
    TLinkF dialog;
    Show(dialog);
    QTest::mouseClick(dialog.RadioButton2, Qt::LeftButton);
    // The click has just put mailto: into the field, and the typed text goes on from there.
    TypeText(dialog.EditLink, QStringLiteral("anna@mail.example"));
    TypeText(dialog.EditText, QStringLiteral("Anna"));
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(Construct(dialog), QStringLiteral("^url^mailto:anna@mail.example^Anna^"));

    Show(dialog);
    // Showing the dialog again has to drop the result of the last run while the fields stay.
    // Otherwise a later cancel could hand back the old construct.
    QVERIFY(!dialog.Result());
    QVERIFY(dialog.RadioButton2->isChecked());
    QCOMPARE(dialog.EditLink->text(), QStringLiteral("mailto:anna@mail.example"));
    QCOMPARE(dialog.EditText->text(), QStringLiteral("Anna"));
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    QCOMPARE(Construct(dialog), QStringLiteral("^url^mailto:anna@mail.example^Anna^"));
}

void TestInsertDialogs::linkEnterPressesOk()
{
    TLinkF dialog;
    Show(dialog);
    TypeText(dialog.EditText, QStringLiteral("T"));
    // Return in a line edit reaches the dialog's default button, which is OK here.
    QTest::keyClick(dialog.EditText, Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(Construct(dialog), QStringLiteral("^url^http://^T^"));
}

// The constructs read ^format, an o for the original size, the ID, then :width for a sized
// picture, then ^name^. So png, the checked box, 5 and the untouched 64 give ^pngo5:64^A^. A
// picture link puts ^url^ and the address in front. Empty fields drop out while the separators
// stay, as in ^:^^.
void TestInsertDialogs::image_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("format"); // null leaves the combo box at jpg
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extra"); // width or address; null leaves the field
    QTest::addColumn<bool>("original");
    QTest::addColumn<QString>("expected");
    // A null string, which tells the test to leave a field as it is. An empty literal is not null
    // and makes the test empty the field.
    const QString keep;
    QTest::newRow("image") << Kind::Image << "77" << keep << "Logo" << keep << false << "^jpg77^Logo^";
    QTest::newRow("image, original size") << Kind::Image << "77" << keep << "Logo" << keep << true << "^jpgo77^Logo^";
    QTest::newRow("image, format from the list") << Kind::Image << "3" << "png" << "Cat" << keep << false
                                                 << "^png3^Cat^";
    QTest::newRow("image, typed format") << Kind::Image << "1" << "bmp" << "X" << keep << false << "^bmp1^X^";
    QTest::newRow("image, format typed in capitals") << Kind::Image << "1" << "JPG" << "X" << keep << true
                                                     << "^JPGo1^X^";
    QTest::newRow("image, all fields empty") << Kind::Image << "" << "" << "" << keep << false << "^^^";
    QTest::newRow("image, caret and colon in the name") << Kind::Image << "2" << "gif" << "a^b:c" << keep << false
                                                        << "^gif2^a^b:c^";
    QTest::newRow("sized image, width left at 64") << Kind::ImageWidth << "5" << "png" << "A" << keep << true
                                                   << "^pngo5:64^A^";
    QTest::newRow("sized image, typed width") << Kind::ImageWidth << "123" << keep << "Cat" << "120" << false
                                              << "^jpg123:120^Cat^";
    QTest::newRow("sized image, original size keeps the width") << Kind::ImageWidth << "123" << keep << "Cat" << keep
                                                                << true << "^jpgo123:64^Cat^";
    QTest::newRow("sized image, all fields empty") << Kind::ImageWidth << "" << "" << "" << "" << false << "^:^^";
    QTest::newRow("sized image, text as width") << Kind::ImageWidth << "5" << "jpeg" << "A" << "abc" << false
                                                << "^jpeg5:abc^A^";
    QTest::newRow("image link") << Kind::ImageLink << "9" << "gif" << "B" << "ftp://x" << false
                                << "^url^ftp://x^gif9^B^";
    QTest::newRow("image link, address left, original size") << Kind::ImageLink << "9" << keep << "B" << keep << true
                                                             << "^url^http://^jpgo9^B^";
    QTest::newRow("image link, all fields empty") << Kind::ImageLink << "" << "" << "" << "" << false << "^url^^^^";
    QTest::newRow("image link, caret and colon") << Kind::ImageLink << "4" << keep << "x:y" << "http://a^b" << false
                                                 << "^url^http://a^b^jpg4^x:y^";
}

// Each construct from the fields as typed.
void TestInsertDialogs::image()
{
    QFETCH(Kind, kind);
    QFETCH(QString, id);
    QFETCH(QString, format);
    QFETCH(QString, name);
    QFETCH(QString, extra);
    QFETCH(bool, original);
    QFETCH(QString, expected);
    const auto dialog = MakeImageDialog(kind);
    // Gives the name field some content first, so that Type has to replace it, as it does when a
    // selected word has been filled in.
    dialog->Edit1->setText(QStringLiteral("Logo"));
    Show(*dialog);
    TypeText(dialog->EditID, id);
    if (!format.isNull())
        Type(dialog->ComboBox2, format);
    Type(dialog->Edit1, name);
    if (!extra.isNull())
        Type(ExtraField(dialog.get()), extra);
    // A check box reacts only on its indicator and text, which may be narrower than the widget.
    // The click therefore goes to the left edge at half height and not to the centre; the next
    // check confirms that it took effect.
    if (original)
        QTest::mouseClick(dialog->CheckBox2, Qt::LeftButton, {}, QPoint(5, dialog->CheckBox2->height() / 2));
    QCOMPARE(dialog->CheckBox2->isChecked(), original);
    QTest::mouseClick(dialog->Button1, Qt::LeftButton);

    QVERIFY(!dialog->isVisible());
    QCOMPARE(Construct(*dialog), expected);
    QCOMPARE(dialog->ComboBox2->count(), 4); // a typed format is no new item
}

// These rows also serve imageInitialValues and imageFieldsRemembered, so a kind added here is run
// by all three tests.
void TestInsertDialogs::imageFieldOrder_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("image") << Kind::Image;
    QTest::newRow("sized image") << Kind::ImageWidth;
    QTest::newRow("image link") << Kind::ImageLink;
}

// Fields from the top down as the labels say, and Tab in the same order.
void TestInsertDialogs::imageFieldOrder()
{
    QFETCH(Kind, kind);
    const auto dialog = MakeImageDialog(kind);
    // Builds the expected order. The extra field goes in before the name for a picture link and
    // after it for a sized picture.
    QList<QWidget *> fields{dialog->EditID, dialog->ComboBox2};
    if (kind == Kind::ImageLink)
        fields << ExtraField(dialog.get());
    fields << dialog->Edit1;
    if (kind == Kind::ImageWidth)
        fields << ExtraField(dialog.get());
    fields << dialog->CheckBox2 << dialog->Button1 << dialog->Button2;

    // Stops one short of the end: the last entry is Button2, which stands beside Button1 and not
    // below it, so the two buttons are compared separately.
    for (qsizetype i = 1; i < fields.size() - 1; ++i)
        QVERIFY(fields[i]->y() > fields[i - 1]->y());
    QCOMPARE(dialog->Button1->y(), dialog->Button2->y());
    QVERIFY(dialog->Button1->x() < dialog->Button2->x());

    Show(*dialog);
    // The Tab walk needs a known start, and focus may arrive only after the window becomes active,
    // hence the retrying check.
    dialog->EditID->setFocus();
    QTRY_VERIFY(dialog->EditID->hasFocus());
    for (qsizetype i = 1; i < fields.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // An editable combo box may leave the focus on the line edit inside it, so a focused
        // descendant counts as well. The key goes to whatever holds the focus, so each step
        // continues from the last.
        QVERIFY2(fields[i]->hasFocus() || fields[i]->isAncestorOf(QApplication::focusWidget()),
                 qPrintable(QString::number(i)));
    }
}

void TestInsertDialogs::imageInitialValues_data()
{
    imageFieldOrder_data();
}

// Reads the fields without showing the dialog, so these are the values the constructor sets.
void TestInsertDialogs::imageInitialValues()
{
    QFETCH(Kind, kind);
    const auto dialog = MakeImageDialog(kind);
    QCOMPARE(dialog->Label1->text(), QStringLiteral("ID картинки:"));
    QVERIFY(dialog->Label1->font().bold());
    QCOMPARE(dialog->EditID->text(), QString());
    QCOMPARE(dialog->EditID->width(), 59);
    QVERIFY(dialog->ComboBox2->isEditable());
    QStringList items;
    for (int i = 0; i < dialog->ComboBox2->count(); ++i)
        items << dialog->ComboBox2->itemText(i);
    QCOMPARE(items, (QStringList{"gif", "jpeg", "jpg", "png"}));
    QCOMPARE(dialog->ComboBox2->currentText(), QStringLiteral("jpg"));
    QCOMPARE(dialog->Edit1->text(), QString());
    QCOMPARE(dialog->CheckBox2->text(), QStringLiteral("Оригинальный размер"));
    QVERIFY(!dialog->CheckBox2->isChecked());
    if (auto *width = qobject_cast<TImageWidthF *>(dialog.get()))
        QCOMPARE(width->EditW->text(), QStringLiteral("64"));
    if (auto *link = qobject_cast<TImageLinkF *>(dialog.get()))
        QCOMPARE(link->Edit2->text(), QStringLiteral("http://"));
}

void TestInsertDialogs::imageFieldsRemembered_data()
{
    imageFieldOrder_data();
}

void TestInsertDialogs::imageFieldsRemembered()
{
    QFETCH(Kind, kind);
    const auto dialog = MakeImageDialog(kind);
    Show(*dialog);
    TypeText(dialog->EditID, QStringLiteral("42"));
    // bmp is not in the list, so this also shows that a typed format survives closing and
    // reopening the window.
    Type(dialog->ComboBox2, QStringLiteral("bmp"));
    TypeText(dialog->Edit1, QStringLiteral("Name"));
    QLineEdit *extra = ExtraField(dialog.get());
    // A plain picture has no extra field, so both uses of it are guarded.
    if (extra)
        Type(extra, QStringLiteral("kept"));
    dialog->CheckBox2->setChecked(true);
    QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());

    Show(*dialog);
    QCOMPARE(dialog->EditID->text(), QStringLiteral("42"));
    QCOMPARE(dialog->ComboBox2->currentText(), QStringLiteral("bmp"));
    QCOMPARE(dialog->Edit1->text(), QStringLiteral("Name"));
    QVERIFY(dialog->CheckBox2->isChecked());
    if (extra)
        QCOMPARE(extra->text(), QStringLiteral("kept"));
    QTest::mouseClick(dialog->Button2, Qt::LeftButton);
}

void TestInsertDialogs::openWithTheFirstFieldFocused()
{
    TImageWidthF image;
    image.EditID->setText(QStringLiteral("77"));
    // Showing the dialog focuses the ID and selects what it holds, so typing 5 over 77 gives 5.
    // With a bare caret at the end it would give 775.
    Show(image);
    QCOMPARE(QApplication::focusWidget(), image.EditID);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
    QCOMPARE(image.EditID->text(), QStringLiteral("5")); // the kept ID was selected
    // Closed before the next dialog opens, so that the focus check below is about the second
    // window.
    image.reject();

    TRunLineF runLine;
    Show(runLine);
    QCOMPARE(QApplication::focusWidget(), runLine.EditText);
}

void TestInsertDialogs::imageEnterPressesOk_data()
{
    QTest::addColumn<int>("field"); // 0 ID, 1 format, 2 name
    QTest::newRow("Enter in the ID") << 0;
    QTest::newRow("Enter in the format") << 1;
    QTest::newRow("Enter in the name") << 2;
}

// Enter has to press OK from the combo box as well, although an editable combo box also reacts to
// that key itself. The item count is checked afterwards for the same reason.
void TestInsertDialogs::imageEnterPressesOk()
{
    QFETCH(int, field);
    TImageF dialog;
    Show(dialog);
    TypeText(dialog.EditID, QStringLiteral("8"));
    Type(dialog.ComboBox2, QStringLiteral("gif"));
    TypeText(dialog.Edit1, QStringLiteral("N"));
    QWidget *target = field == 0 ? static_cast<QWidget *>(dialog.EditID)
                      : field == 1 ? static_cast<QWidget *>(dialog.ComboBox2->lineEdit())
                                   : static_cast<QWidget *>(dialog.Edit1);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(Construct(dialog), QStringLiteral("^gif8^N^"));
    QCOMPARE(dialog.ComboBox2->count(), 4);
}

// The construct reads ^run:type:background:direction:duration:text colour^text^, so the background
// comes first and the text colour last. Red text on black thus gives
// ^run:Slide:000000:right:100:FF0000^Hello^. In either place clDefault is written as 000000 and
// clNone as FFFFFF.
void TestInsertDialogs::runLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("type"); // null leaves the field
    QTest::addColumn<TColor>("textColor");
    QTest::addColumn<TColor>("background");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<QString>("expected");
    const QString keep;
    QTest::newRow("initial values") << "Hello" << keep << clDefault << clWhite << keep << keep
                                    << "^run:Scroll:FFFFFF:left:100:000000^Hello^";
    QTest::newRow("red on black, Slide to the right") << "Hello" << "Slide" << clRed << clBlack << "right" << keep
                                                      << "^run:Slide:000000:right:100:FF0000^Hello^";
    QTest::newRow("no colour as background") << "Hi" << keep << clDefault << clNone << keep << keep
                                             << "^run:Scroll:FFFFFF:left:100:000000^Hi^";
    QTest::newRow("automatic background") << "Hi" << keep << RgbColor(0xFF, 0xCC, 0x00) << clDefault << keep << keep
                                          << "^run:Scroll:000000:left:100:FFCC00^Hi^";
    QTest::newRow("no colour as text colour") << "Hi" << "Alternate" << clNone << RgbColor(0x00, 0x00, 0x80) << keep
                                              << "20" << "^run:Alternate:000080:left:20:FFFFFF^Hi^";
    QTest::newRow("duration typed as text") << "Hello" << keep << clDefault << clWhite << keep << "abc"
                                            << "^run:Scroll:FFFFFF:left:abc:000000^Hello^";
    QTest::newRow("typed type and direction") << "Hello" << "Bounce" << clDefault << clWhite << "up" << keep
                                              << "^run:Bounce:FFFFFF:up:100:000000^Hello^";
    QTest::newRow("all fields empty") << "" << "" << clDefault << clWhite << "" << ""
                                      << "^run::FFFFFF:::000000^^";
    QTest::newRow("caret and colon in the text") << "a^b:c" << keep << clDefault << clWhite << keep << keep
                                                 << "^run:Scroll:FFFFFF:left:100:000000^a^b:c^";
}

// Colours are picked from the buttons' palettes, as a user does.
void TestInsertDialogs::runLine()
{
    QFETCH(QString, text);
    QFETCH(QString, type);
    QFETCH(TColor, textColor);
    QFETCH(TColor, background);
    QFETCH(QString, direction);
    QFETCH(QString, duration);
    QFETCH(QString, expected);
    TRunLineF dialog;
    dialog.EditText->setText(QStringLiteral("Hello"));
    Show(dialog);
    Type(dialog.EditText, text);
    if (!type.isNull())
        Type(dialog.ComboBoxType, type);
    // A cell is clicked only when the row asks for a colour other than the current one; at first
    // the text colour is clDefault and the background clWhite. A colour the palette does not offer
    // fails at QVERIFY instead of being used as a null cell.
    if (QToolButton *cell = dialog.ColText->Palette->Cell(textColor); textColor != dialog.ColText->Color()) {
        QVERIFY(cell);
        cell->click();
    }
    if (QToolButton *cell = dialog.ColBg->Palette->Cell(background); background != dialog.ColBg->Color()) {
        QVERIFY(cell);
        cell->click();
    }
    // Compared whether or not a cell was clicked, so a row's colours are known to be set before
    // OK.
    QCOMPARE(dialog.ColText->Color(), textColor);
    QCOMPARE(dialog.ColBg->Color(), background);
    if (!direction.isNull())
        Type(dialog.ComboBoxPosition, direction);
    if (!duration.isNull())
        Type(dialog.EditLoop, duration);
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);

    QVERIFY(!dialog.isVisible());
    QCOMPARE(Construct(dialog), expected);
    // Typed texts such as Bounce and up are used for the construct but must not become new list
    // entries.
    QCOMPARE(dialog.ComboBoxType->count(), 3);
    QCOMPARE(dialog.ComboBoxPosition->count(), 2);
}

void TestInsertDialogs::runLineInitialValues()
{
    TRunLineF dialog;
    QCOMPARE(dialog.EditText->text(), QString());
    QVERIFY(dialog.ComboBoxType->isEditable());
    QCOMPARE(dialog.ComboBoxType->count(), 3);
    QCOMPARE(dialog.ComboBoxType->itemText(0), QStringLiteral("Alternate"));
    QCOMPARE(dialog.ComboBoxType->itemText(1), QStringLiteral("Scroll"));
    QCOMPARE(dialog.ComboBoxType->itemText(2), QStringLiteral("Slide"));
    QCOMPARE(dialog.ComboBoxType->currentText(), QStringLiteral("Scroll"));
    QCOMPARE(dialog.ColText->Color(), clDefault);
    QCOMPARE(dialog.ColBg->Color(), clWhite);
    QVERIFY(dialog.ComboBoxPosition->isEditable());
    QCOMPARE(dialog.ComboBoxPosition->count(), 2);
    QCOMPARE(dialog.ComboBoxPosition->itemText(0), QStringLiteral("left"));
    QCOMPARE(dialog.ComboBoxPosition->itemText(1), QStringLiteral("right"));
    QCOMPARE(dialog.ComboBoxPosition->currentText(), QStringLiteral("left"));
    QCOMPARE(dialog.EditLoop->text(), QStringLiteral("100"));
    // The buttons hold clDefault and clWhite, and only the two code methods turn them into hex
    // digits.
    QCOMPARE(dialog.TextColorCode(), QStringLiteral("000000"));
    QCOMPARE(dialog.BackgroundColorCode(), QStringLiteral("FFFFFF"));
}

// A system colour is read as the desktop shows it.
void TestInsertDialogs::runLineSystemColour()
{
    // The application palette is shared by all the tests, so it is kept here and put back below.
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Active, QPalette::Text, QColor(0x12, 0x34, 0x56));
    palette.setColor(QPalette::Active, QPalette::Base, QColor(0xAB, 0xCD, 0xEF));
    // Set before the dialog is made. The colours differ in all six digits, so a mix-up of text and
    // background or of the channel order would show.
    QApplication::setPalette(palette);
    TRunLineF dialog;
    // These two system colours are expected to follow the Text and Base roles of the active
    // palette: 123456 for the text and ABCDEF for the background.
    const TColor windowText = static_cast<TColor>(0xFF000008u);
    const TColor window = static_cast<TColor>(0xFF000005u);
    QVERIFY(dialog.ColText->Palette->Cell(windowText));
    dialog.ColText->Palette->Cell(windowText)->click();
    dialog.ColBg->Palette->Cell(window)->click();
    QCOMPARE(dialog.TextColorCode(), QStringLiteral("123456"));
    QCOMPARE(dialog.BackgroundColorCode(), QStringLiteral("ABCDEF"));
    Show(dialog);
    TypeText(dialog.EditText, QStringLiteral("S"));
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    // Put back before the construct is read: the result must still hold the colours in force when
    // OK was clicked.
    QApplication::setPalette(saved);
    QCOMPARE(Construct(dialog), QStringLiteral("^run:Scroll:ABCDEF:left:100:123456^S^"));
}

void TestInsertDialogs::runLineOtherColour()
{
    TRunLineF dialog;
    Show(dialog);
    ModalWatcher watcher;
    // Registered before the click that opens the chooser.
    watcher.Expect<QColorDialog>([](QColorDialog *chooser) {
        chooser->setCurrentColor(QColor(0x0A, 0x0B, 0x0C));
        chooser->accept();
    });
    dialog.ColBg->Palette->MoreButton->click();
    // Keeps the event loop running until the chosen colour has arrived, so the test does not rely
    // on the chooser being answered within click().
    QTRY_COMPARE(dialog.ColBg->Color(), RgbColor(0x0A, 0x0B, 0x0C));
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    // The channels keep their leading zeros: 0x0A, 0x0B and 0x0C give 0A0B0C. The text was left
    // empty, hence ^^ at the end.
    QCOMPARE(Construct(dialog), QStringLiteral("^run:Scroll:0A0B0C:left:100:000000^^"));
}

void TestInsertDialogs::runLineFieldsRemembered()
{
    TRunLineF dialog;
    Show(dialog);
    TypeText(dialog.EditText, QStringLiteral("T"));
    Type(dialog.ComboBoxType, QStringLiteral("Slide"));
    dialog.ColText->Palette->Cell(clRed)->click();
    dialog.ColBg->Palette->NoneButton->click();
    Type(dialog.ComboBoxPosition, QStringLiteral("right"));
    Type(dialog.EditLoop, QStringLiteral("5"));
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    QCOMPARE(Construct(dialog), QStringLiteral("^run:Slide:FFFFFF:right:5:FF0000^T^"));

    Show(dialog);
    QCOMPARE(dialog.EditText->text(), QStringLiteral("T"));
    QCOMPARE(dialog.ComboBoxType->currentText(), QStringLiteral("Slide"));
    QCOMPARE(dialog.ColText->Color(), clRed);
    // The button remembers clNone itself and not the white that the construct shows for it, so the
    // palette can still mark that choice.
    QCOMPARE(dialog.ColBg->Color(), clNone);
    QCOMPARE(dialog.ComboBoxPosition->currentText(), QStringLiteral("right"));
    QCOMPARE(dialog.EditLoop->text(), QStringLiteral("5"));
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    QCOMPARE(Construct(dialog), QStringLiteral("^run:Slide:FFFFFF:right:5:FF0000^T^"));
}

void TestInsertDialogs::colorPaletteEntries()
{
    TColorButton button;
    TColorPalette *palette = button.Palette;
    QCOMPARE(button.PaletteMenu->title(), QStringLiteral("Обычный текст"));
    QCOMPARE(button.PaletteMenu->windowTitle(), QStringLiteral("Обычный текст"));
    QVERIFY(!button.PaletteMenu->isTearOffEnabled());
    QCOMPARE(palette->DefaultButton->toolTip(), QStringLiteral("Автоматически"));
    QCOMPARE(palette->DefaultButton->text(), QStringLiteral("Автоматически"));
    QCOMPARE(palette->NoneButton->toolTip(), QStringLiteral("Без цвета"));
    QCOMPARE(palette->NoneButton->text(), QStringLiteral("Без цвета"));
    QCOMPARE(palette->MoreButton->toolTip(), QStringLiteral("Другие цвета"));
    QCOMPARE(palette->MoreButton->text(), QStringLiteral("Другие цвета..."));
    // The automatic and the no-colour entries are found through Cell like the other colours,
    // although they are buttons with names of their own. The tests above rely on this when they
    // pass clDefault or clNone.
    QCOMPARE(palette->Cell(clDefault), palette->DefaultButton);
    QCOMPARE(palette->Cell(clNone), palette->NoneButton);

    const std::vector<TColor> colors = palette->Colors();
    // Splits the list into fixed colours and colours taken from the desktop: 40 and 30, together
    // the 70 that the tooltip check below counts.
    const auto systemCount = std::count_if(colors.begin(), colors.end(), IsSystemColor);
    QCOMPARE(qsizetype(colors.size()) - systemCount, 40);
    QCOMPARE(systemCount, 30);
    for (TColor color : {clBlack, clWhite, clRed, RgbColor(0, 0, 0xFF), RgbColor(0, 0x80, 0)})
        QVERIFY(palette->Cell(color));
    QStringList hints;
    for (TColor color : colors) {
        QVERIFY(!palette->Cell(color)->toolTip().isEmpty());
        hints << palette->Cell(color)->toolTip();
    }
    // If two colours shared a tooltip, fewer than 70 would be left here, and a user could not tell
    // the two cells apart by it.
    hints.removeDuplicates();
    QCOMPARE(hints.size(), 70);
    QCOMPARE(palette->Cell(clRed)->toolTip(), QStringLiteral("Красный"));
}

// The whole button drops the palette down; a cell picks its colour and
// closes it, and the current colour is marked.
void TestInsertDialogs::colorButtonDropDown()
{
    QWidget window;
    auto *button = new TColorButton(&window);
    button->setGeometry(10, 10, 120, 21);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(button->Palette->DefaultButton->isChecked());

    bool seen = false;
    // Has to be set up before the click, because the menu may run its own event loop inside
    // mouseClick. The timer behind WhenPopup then clicks the cell from within that loop, which
    // lets the click return.
    WhenPopup([&seen, button](QWidget *popup) {
        seen = popup == button->PaletteMenu;
        QTest::mouseClick(button->Palette->Cell(clRed), Qt::LeftButton);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(!button->PaletteMenu->isVisible());
    // Shows that the popup answered was the button's own menu and that it really opened; clicking
    // a cell directly would change the colour without it.
    QVERIFY(seen);
    QCOMPARE(button->Color(), clRed);
    QVERIFY(button->Palette->Cell(clRed)->isChecked());
    QVERIFY(!button->Palette->DefaultButton->isChecked());

    WhenPopup([button](QWidget *) { QTest::mouseClick(button->Palette->NoneButton, Qt::LeftButton); });
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(!button->PaletteMenu->isVisible());
    QCOMPARE(button->Color(), clNone);
    QVERIFY(button->Palette->NoneButton->isChecked());
    QVERIFY(!button->Palette->Cell(clRed)->isChecked());

    // Picking the colour already current keeps it marked.
    button->Palette->NoneButton->click();
    // A checkable button on its own toggles with every click, so a second click could take the
    // mark away while the colour stays.
    QVERIFY(button->Palette->NoneButton->isChecked());
}

void TestInsertDialogs::colorButtonOtherColours()
{
    QWidget window;
    auto *button = new TColorButton(&window);
    // Set before the chooser opens, since the test expects the chooser to start from the button's
    // current colour.
    button->SetColor(clRed);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QColor offered;
    QString caption;
    ModalWatcher watcher;
    watcher.Expect<QColorDialog>([&](QColorDialog *chooser) {
        offered = chooser->currentColor();
        caption = chooser->windowTitle();
        chooser->reject();
    });
    button->Palette->MoreButton->click();
    // offered stays invalid until the handler has run, so waiting for a valid colour means waiting
    // for the chooser to be answered.
    QTRY_VERIFY(offered.isValid());
    QCOMPARE(offered, QColor(Qt::red));
    QCOMPARE(caption, QStringLiteral("Другие цвета"));
    QCOMPARE(button->Color(), clRed);

    // Created after the earlier SetColor and the cancelled chooser, so the one signal counted is
    // the one for the accepted colour.
    QSignalSpy changed(button, &TColorButton::ColorChanged);
    watcher.Expect<QColorDialog>([](QColorDialog *chooser) {
        chooser->setCurrentColor(QColor(0x12, 0x34, 0x56));
        chooser->accept();
    });
    button->Palette->MoreButton->click();
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(button->Color(), RgbColor(0x12, 0x34, 0x56));
}

void TestInsertDialogs::colorButtonSwatch()
{
    QWidget window;
    auto *button = new TColorButton(&window);
    button->setGeometry(0, 0, 120, 21);
    // Reads the middle pixel of the icon as drawn. The position comes from the image's own size,
    // so it stays the middle on a scaled display, where the pixmap has more pixels than
    // iconSize().
    const auto centre = [button] {
        const QImage image = button->icon().pixmap(button->iconSize()).toImage();
        return QColor(image.pixel(image.width() / 2, image.height() / 2));
    };
    button->SetColor(RgbColor(0x00, 0x80, 0x00));
    QCOMPARE(centre(), QColor(0x00, 0x80, 0x00));
    button->SetColor(clDefault);
    // The automatic colour is drawn as black, in line with the 000000 that the running line writes
    // for it.
    QCOMPARE(centre(), QColor(Qt::black));
    // The button is 120 wide, so the swatch must fill more than half of it.
    QVERIFY(button->iconSize().width() > 60);
}

// ColorChanged is sent when the colour really changes, not whenever one is set. A new button
// already holds clDefault, so the first call is silent; white then gives one signal, a click on
// the white cell none, and the way back to clDefault the second.
void TestInsertDialogs::colorButtonSignals()
{
    TColorButton button;
    QSignalSpy changed(&button, &TColorButton::ColorChanged);
    button.SetColor(clDefault);
    QCOMPARE(changed.count(), 0);
    button.SetColor(clWhite);
    QCOMPARE(changed.count(), 1);
    // at(0).at(0) is the first argument of the first signal: the new colour travels with it.
    QCOMPARE(changed.at(0).at(0).value<TColor>(), clWhite);
    button.Palette->Cell(clWhite)->click();
    QCOMPARE(changed.count(), 1);
    button.Palette->DefaultButton->click();
    QCOMPARE(changed.count(), 2);
    QCOMPARE(button.Color(), clDefault);
}

// Makes the QApplication that the widgets need and runs the slots. The .moc include belongs to it,
// as the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestInsertDialogs)
#include "tst_insertdialogs.moc"
