// The reference of the end-to-end benchmark: a plain QPlainTextEdit program
// that opens a page file the way the editor does (read whole, Windows-1251
// decoded by the project's own codec) and shows it with the same font, word
// wrap and place in a window of the same size as the editor's memo.
//
//   bench_plain_editor WIDTH HEIGHT X Y EDIT_WIDTH EDIT_HEIGHT [FILE]
//
// The window is WIDTH x HEIGHT; the edit sits at X,Y with its own size, as
// the memo sits in the main window (bench_e2e_setup --layout prints those).
// The file is read once the window is shown, as the editor opens the file
// given on its command line.
#include "markup/PageFile.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>

namespace {

QFont MemoFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Lucida Console"), QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(10);
    return font;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 7)
        return 2;
    int numbers[6];
    for (int i = 0; i < 6; ++i)
        numbers[i] = arguments[i + 1].toInt();
    const QString path = arguments.size() > 7 ? arguments[7] : QString();

    QWidget window;
    window.setWindowTitle(QStringLiteral("bench_plain_editor"));
    window.resize(numbers[0], numbers[1]);
    auto *edit = new QPlainTextEdit(&window);
    edit->setGeometry(numbers[2], numbers[3], numbers[4], numbers[5]);
    edit->setFont(MemoFont());
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    window.show();
    edit->setFocus();
    if (!path.isEmpty()) {
        QTimer::singleShot(0, edit, [edit, path] {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                edit->setPlainText(PageFileText(file.readAll()));
        });
    }
    return app.exec();
}
