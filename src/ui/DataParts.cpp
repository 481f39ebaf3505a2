/*
 * Implements the data container's hooks for user-interface objects with one static instance, which
 * RegisterDataParts hands over. The instance remembers whether it made the popup itself, and
 * releases only what it made.
 */
#include "ui/DataParts.h"

#include "data/Clientdata.h"
#include "link/Clientsettings.h"
#include "obd/Obdarray.h"
#include "ui/DmResource.h"
#include "ui/SysTextForm.h"

namespace {

class TUiDataParts final : public TCDataParts {
public:
    TDMResources* CreateStyles() override
    {
        // Set before the module is built, because the TDMResources constructor already reads the
        // height through ChangeFontSize.
        TDMResources::SetFontHeightSource([]() -> std::optional<int> {
            if (!TCData::Settings)
                return std::nullopt;
            return TCData::Settings->FontHeight;
        });
        return new TDMResources(nullptr);
    }
    void FreeStyles(TDMResources* styles) override
    {
        delete styles;
        TDMResources::SetFontHeightSource(nullptr);
    }
    void CreatePopup() override
    {
        // A popup that already exists is not marked as owned, so FreePopup leaves it alone.
        if (FmSysText)
            return;
        FmSysText = new TFmSysText(nullptr);
        ownPopup_ = true;
    }
    void FreePopup() override
    {
        if (ownPopup_)
            delete FmSysText;
        ownPopup_ = false;
    }
    void InitObd() override { TOBDArray::Init(); }
    void DeInitObd() override { TOBDArray::DeInit(); }

private:
    bool ownPopup_ = false;
};

TUiDataParts g_parts;

} // namespace

void RegisterDataParts() { TCDataParts::Register(&g_parts); }

void UnregisterDataParts()
{
    // Another registration made in the meantime stays in place.
    if (TCDataParts::Instance() == &g_parts)
        TCDataParts::Register(nullptr);
}
