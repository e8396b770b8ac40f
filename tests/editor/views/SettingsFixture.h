// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/views/SettingsCanvasCard.h"
#include "editor/views/SettingsExportCard.h"
#include "editor/views/SettingsFramesCard.h"
#include "editor/views/SettingsLoopCard.h"
#include "editor/views/SettingsTimingCard.h"
#include "editor/views/SettingsView.h"
#include "editor/views/NumberEditor.h"
#include "tests/editor/EditorFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The inspector over an editor of fake media, shown in an active offscreen window so that focus works.
class SettingsTest : public EditorTest {
protected:
    // Stacks the inspector above a spare line edit and activates the window, which type() and
    // leave() depend on, since focus moves only within an active window. A derived fixture with
    // its own SetUp has to call this one first.
    void SetUp() override {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(inspector);
        column->addWidget(elsewhere);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    SettingsCanvasCard& canvas() const { return *inspector->canvasCard(); }
    SettingsFramesCard& selectedFrames() const { return *inspector->framesCard(); }
    SettingsTimingCard& timing() const { return *inspector->timingCard(); }
    SettingsLoopCard& loop() const { return *inspector->loopCard(); }
    SettingsExportCard& exporting() const { return *inspector->exportCard(); }

    // Types `text` into `editor` as keys over what it holds, then Return (or not), and lets queued work
    // run.
    static void type(NumberEditor* editor, const QString& text, bool pressReturn = true) {
        QLineEdit* field = editor->field();
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        // Without Return the edit stays open in the field, and the test decides how it ends, for
        // example with leave().
        if (pressReturn) {
            QTest::keyClick(field, Qt::Key_Return);
        }
        QCoreApplication::processEvents();
    }

    // Moves the focus out of any field.
    void leave() {
        // The spare field lies outside the inspector, so focusing it ends an edit in whichever
        // card it began.
        elsewhere->setFocus();
        QCoreApplication::processEvents();
    }

    static QStringList entries(const QComboBox* picker) {
        QStringList list;
        for (int i = 0; i < picker->count(); ++i) {
            list << picker->itemText(i);
        }
        return list;
    }

    // Picks the entry `text` as the user does.
    static void pick(QComboBox* picker, const QString& text) {
        const int index = picker->findText(text);
        // findText() gives -1 for an unknown text. The assertion leaves only this helper; the
        // calling test carries on with its failure recorded.
        ASSERT_GE(index, 0) << text.toStdString();
        picker->setCurrentIndex(index);
        // Qt sends activated() only for a choice by the user, not for setCurrentIndex(), so it is
        // emitted by hand for slots that listen to it.
        emit picker->activated(index);
    }

    // Finds the entry by its exact text. A miss records a failure and returns null, so callers
    // that trigger the result at once must name an entry the menu has.
    static QAction* entry(const QPushButton* menuButton, const QString& text) {
        for (QAction* action : menuButton->menu()->actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        ADD_FAILURE() << "no entry " << text.toStdString();
        return nullptr;
    }

    static QStringList entries(const QPushButton* menuButton) {
        QStringList list;
        for (const QAction* action : menuButton->menu()->actions()) {
            list << action->text();
        }
        return list;
    }

    // The titles of the cards, top to bottom.
    QStringList titles() const {
        QStringList list;
        // The cards have different types, and the casts give the list a single one.
        for (const QWidget* card :
             {static_cast<const QWidget*>(&canvas()), static_cast<const QWidget*>(&selectedFrames()),
              static_cast<const QWidget*>(&timing()), static_cast<const QWidget*>(&loop()),
              static_cast<const QWidget*>(&exporting())}) {
            // Only direct children count, so a label called "title" deeper inside a card is not
            // taken for the card's own.
            list << card->findChild<QLabel*>("title", Qt::FindDirectChildrenOnly)->text();
        }
        return list;
    }

    // Owns the two widgets below as their parent. Being a member of this class, it is destroyed
    // before the inherited `editor` that the inspector was built on.
    QWidget window;
    SettingsView* inspector = new SettingsView(editor, &window);
    QLineEdit* elsewhere = new QLineEdit(&window);
};
