/*
 * Builds a window-modal question box, opens it and returns at once; the confirming button later
 * runs the caller's function.
 */
#include "gui/settings/ConfirmationAlert.h"

#include <QMessageBox>
#include <QPushButton>

namespace kestrine {

QMessageBox* ConfirmationAlert::present(QWidget* parent, const QString& title, const QString& message,
                                        const QString& confirmTitle, std::function<void()> onConfirm) {
    auto* box = new QMessageBox(QMessageBox::Question, title, title, QMessageBox::NoButton, parent);
    box->setObjectName("confirmation");
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(message);
    // The box deletes itself once closed, so the returned pointer must not be used after that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* confirm = box->addButton(confirmTitle, QMessageBox::AcceptRole);
    box->addButton("Cancel", QMessageBox::RejectRole);
    box->setDefaultButton(confirm);
    // onConfirm is moved into the handler because it is needed after present() has returned.
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [confirm, onConfirm = std::move(onConfirm)](QAbstractButton* clicked) {
                         // An empty onConfirm is allowed: the button then only closes the box.
                         if (clicked == confirm && onConfirm)
                             onConfirm();
                     });
    box->setWindowModality(Qt::WindowModal);
    box->open();
    return box;
}

}  // namespace kestrine
