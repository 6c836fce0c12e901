// Every window as a sysop sees it, at the suite's font: each caption fits its control, and no
// control sits on a frame's caption. Windows are found by name, so new ones are checked too.
#include "support/fixture.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

QString where(const Control& c) {
    return c.owner().name() + "." + c.fullName();
}

// The area a button-like widget draws its text in, as its style lays it out.
QRect textArea(QAbstractButton* b, QStyle::SubElement element) {
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.rect = b->rect();
    return b->style()->subElementRect(element, &opt, b);
}

QString tooWide(const QString& text, int needs, int has) {
    return QString("\"%1\" needs %2 px, has %3").arg(text).arg(needs).arg(has);
}

// Where a control draws its caption, in its parent's pixels (empty without one).
QRect captionArea(const Control& c) {
    QWidget* w = c.widget();
    if (!w) return {};
    QFontMetrics fm(w->font());
    if (auto* label = qobject_cast<QLabel*>(w); label && dynamic_cast<const Label*>(&c)) {
        if (label->text().isEmpty()) return {};
        return fm
            .boundingRect(label->contentsRect(), Qt::TextWordWrap | int(label->alignment()), label->text())
            .translated(w->pos());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && !qobject_cast<QPushButton*>(w)) {
        if (button->text().isEmpty()) return {};
        QRect area = textArea(button, qobject_cast<QCheckBox*>(w) ? QStyle::SE_CheckBoxContents
                                                                  : QStyle::SE_RadioButtonContents);
        area.setWidth(std::min(area.width(), fm.horizontalAdvance(QString(button->text()).remove('&'))));
        return area.translated(w->pos());
    }
    return {};
}

// Why a control's caption does not fit, or "" when it does.
QString captionProblem(const Control& c) {
    QWidget* w = c.widget();
    if (!w) return {};
    QFontMetrics fm(w->font());
    if (auto* label = qobject_cast<QLabel*>(w); label && dynamic_cast<const Label*>(&c)) {
        if (label->text().isEmpty()) return {};
        QRect area = label->contentsRect();
        QRect needed = fm.boundingRect(area, Qt::TextWordWrap | int(label->alignment()), label->text());
        if (needed.width() > area.width()) return tooWide(label->text(), needed.width(), area.width());
        if (needed.height() > area.height())
            return QString("\"%1\" wraps to %2 px high, has %3")
                .arg(label->text())
                .arg(needed.height())
                .arg(area.height());
        return {};
    }
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (button && !button->text().isEmpty()) {
        QStyle::SubElement element = qobject_cast<QCheckBox*>(w)      ? QStyle::SE_CheckBoxContents
                                     : qobject_cast<QRadioButton*>(w) ? QStyle::SE_RadioButtonContents
                                                                      : QStyle::SE_PushButtonContents;
        QRect area = textArea(button, element);
        QString shown = QString(button->text()).remove('&');
        int needs = fm.horizontalAdvance(shown);
        if (needs > area.width()) return tooWide(shown, needs, area.width());
        if (fm.height() > area.height())
            return QString("\"%1\" is %2 px high, has %3").arg(shown).arg(fm.height()).arg(area.height());
        return {};
    }
    if (auto* frame = dynamic_cast<const Frame*>(&c)) {
        QRect caption = frame->captionRect();
        if (caption.right() >= w->width()) return tooWide(frame->caption(), caption.right() + 1, w->width());
        return {};
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        int needs = tabs->tabBar()->sizeHint().width();
        if (needs > tabs->width()) return QString("tabs need %1 px, have %2").arg(needs).arg(tabs->width());
    }
    return {};
}

// Loads a window on a fresh suite; the suite lives as long as the check needs it.
struct LoadedWindow {
    explicit LoadedWindow(const QString& name) {
        window = ts.suite->windowByName(name);
        ts.ends([&] { ts.suite->dispatch("load", [&] { window->ensureLoaded(); }); });
    }
    TestSuite ts;
    ToolWindow* window = nullptr;
};

} // namespace

TEST(WindowLayout, EveryCaptionFitsItsControl) {
    QStringList problems;
    for (const QString& name : Suite::windowNames()) {
        LoadedWindow lw(name);
        ASSERT_TRUE(lw.window->isLoaded()) << name.toStdString();
        for (const auto& c : lw.window->controls()) {
            QString problem = captionProblem(*c);
            if (!problem.isEmpty()) problems << where(*c) + ": " + problem;
            QRect caption = captionArea(*c);
            if (caption.isEmpty() || !c->visible()) continue;
            // Labels and frames are see-through, so only the other kinds can hide a caption; the
            // line's leading may touch a neighbour by a pixel or two.
            caption.adjust(0, 2, 0, -2);
            for (const auto& other : lw.window->controls()) {
                QWidget* ow = other->widget();
                if (other == c || !other->visible() || !ow || other->container() != c->container() ||
                    qobject_cast<QLabel*>(ow) || dynamic_cast<const Frame*>(other.get()))
                    continue;
                if (ow->geometry().intersects(caption))
                    problems << where(*c) + ": caption covered by " + other->fullName();
            }
        }
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

TEST(WindowLayout, NoControlSitsOnAFrameCaption) {
    QStringList problems;
    int frames = 0;
    for (const QString& name : Suite::windowNames()) {
        LoadedWindow lw(name);
        for (const auto& c : lw.window->controls()) {
            auto* frame = dynamic_cast<const Frame*>(c.get());
            if (!frame || frame->captionRect().isEmpty()) continue;
            ++frames;
            for (const auto& child : lw.window->controls())
                if (child->container() == frame && child->widget() &&
                    child->widget()->geometry().intersects(frame->captionRect()))
                    problems << where(*child) + " covers the caption of " + where(*frame);
        }
    }
    EXPECT_GT(frames, 0);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}
