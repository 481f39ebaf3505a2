#pragma once
#include <QString>

#include <functional>
#include <string>

// The message of the Exception that f raises, UTF-8 ("<no error>" when it raises none).
std::string ErrorOf(const std::function<void()>& f);
// The same as UTF-16 ("<no exception>" when it raises none).
QString MessageOf(const std::function<void()>& f);
