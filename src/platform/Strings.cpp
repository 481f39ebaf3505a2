#include "platform/Strings.h"

#include "platform/Exception.h"

TStrings::~TStrings() = default;

void TStrings::BeginUpdate()
{
    ++updateCount_;
}

void TStrings::EndUpdate()
{
    if (updateCount_ > 0)
        --updateCount_;
}

int TStringList::AddObject(const UnicodeString& text, intptr_t object)
{
    items_.push_back(TItem{text, object});
    return int(items_.size()) - 1;
}

const TStringList::TItem& TStringList::At(int index) const
{
    if (index < 0 || index >= int(items_.size()))
        throw Exception(QStringLiteral("Индекс списка вне границ ") + QString::number(index));
    return items_[size_t(index)];
}

UnicodeString TStringList::Strings(int index) const
{
    return At(index).text;
}

intptr_t TStringList::Objects(int index) const
{
    return At(index).object;
}
