// TNickF: the nick builder. The user edits the nick's coloured segments,
// sees its code, the code's length and a live preview page, and copies the
// code to the clipboard. Modeless; closing only hides it.
#pragma once

#include "markup/HtmlColor.h"
#include "markup/NickPage.h"
#include "markup/NickSegments.h"
#include "nick/NickPreviewFile.h"

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TNickColorButton;
class TWebView;

class TNickF : public QDialog
{
    Q_OBJECT

public:
    // previewFile: where each refresh writes the preview page.
    explicit TNickF(const QString &previewFile = NickPreviewFile(), QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr;
    QListWidget *Memo1 = nullptr;
    QPushButton *Button5 = nullptr;
    QPushButton *Button4 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button6 = nullptr;
    TNickColorButton *ColorText = nullptr;
    TNickColorButton *ColorBg = nullptr;
    TNickColorButton *ColorWB = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *LabelPreview = nullptr;
    QFrame *Shape1 = nullptr;
    // Made when the window is first shown: starting the web engine costs
    // a noticeable time and memory that a user who never builds a nick
    // should not pay at start-up.
    TWebView *WebBrowser1 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *EditPreview = nullptr;
    QLabel *LabelCount = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button1 = nullptr;

    const TNickSegments &Segments() const { return m_nick; }
    QString PreviewFile() const { return m_previewFile; }

    // Shows the code, its length, the joined texts and the list, then writes
    // and shows the preview page. Throws Failure when the page cannot be
    // written; everything but the page is shown by then and the browser keeps
    // the previous page.
    void refreshNick();

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void Memo1Click();
    void Edit1Change();
    void ColorTextChange();
    void ColorBgChange();
    void ColorWBChange();
    void Button5Click();
    void Button4Click();
    void Button3Click();
    void Button6Click();
    void Button2Click();
    void Button1Click();
    void EditPreviewChange();

private:
    void CreateControls();
    void FormShow();
    void CreatePreviewBrowser();
    void Refresh();
    void ShowSegments();
    void ShowPreview();

    TNickSegments m_nick;
    const QString m_previewFile;
    QString m_bodyTag = NickPlainBodyTag();
    // The colour converters: the last colour each side took, kept when a
    // stored colour is not an HTML code (the initial "Black" and "White").
    TColor m_textToHtmlColor = clBlack;
    TColor m_bgToHtmlColor = clWhite;
    TColor m_wbToHtmlColor = clWhite;
};
