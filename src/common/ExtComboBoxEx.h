#pragma once
#include <QComboBox>

// An image combo box with an item height of its own (zero unless a descendant sets it).
class TExtComboBoxEx : public QComboBox {
    Q_OBJECT
public:
    explicit TExtComboBoxEx(QWidget* parent = nullptr) : QComboBox(parent) {}
    virtual int GetItemHt() const { return ItemHeight; }

protected:
    int ItemHeight = 0;
};
