#pragma once

// A text put into an edit the way a user pastes it: the edit's text is selected and replaced by the
// clipboard's, through the keys. A text the edit does not take as it is (a length limit, a
// validator) fails the test that pastes it. Where leaving the edit matters, the test gives it the
// focus first.

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

inline void PasteInto(QLineEdit* edit, const QString& text)
{
    ASSERT_NE(edit, nullptr);
    QGuiApplication::clipboard()->setText(text);
    QTest::keySequence(edit, QKeySequence::SelectAll);
    QTest::keySequence(edit, QKeySequence::Paste);
    ASSERT_EQ(edit->text(), text) << edit->objectName().toStdString();
}
