#pragma once

#include "platform_services.h"

#include <QString>
#include <QWidget>

class QAction;
class QTextBrowser;
class QUrl;

namespace ctl {

// The program's help: a window of its own over the HTML topics installed in the
// program folder's "help" folder, one page per context number ("1008.html") and a
// contents page ("contents.html") linking them all. Every Help button opens its
// window's topic here; the Help menu and the welcome at a first login open the
// contents. A context without a page of its own shows the contents.
class HelpWindow final : public QWidget, public HelpService {
    Q_OBJECT

public:
    explicit HelpWindow(const QString &programFolder, QWidget *parent = nullptr);

    void showTopic(int context) override;
    void showContents() override;

    QString helpFolder() const { return m_folder; }
    // The page of a context number, whether it is installed or not.
    QString topicFile(int context) const;
    // Made on first use (see browser()).
    QTextBrowser *browser() const;
    QAction *contentsAction() const;

private:
    void build();
    void present(const QString &file);
    void updateTitle();

    QString m_folder;
    QTextBrowser *m_browser = nullptr;
    QAction *m_contents = nullptr;
    QAction *m_back = nullptr;
    QAction *m_forward = nullptr;
};

}
