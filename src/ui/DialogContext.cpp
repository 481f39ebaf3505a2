/*
 * Holds the single context shared by the dialogs, built at the first call.
 */
#include "ui/DialogContext.h"

TDialogContext& DialogContext()
{
    static TDialogContext context;
    return context;
}
