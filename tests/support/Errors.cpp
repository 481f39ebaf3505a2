/*
 * Runs a callable and gives back the text of the Exception it raises; exceptions of other types
 * pass through to the caller.
 */
#include "support/Errors.h"

#include "platform/Exception.h"

std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.what();
    }
    return "<no error>";
}

QString MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}
