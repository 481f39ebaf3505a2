#pragma once
// Text parameters: one text, stored as UTF-16LE characters and a closing zero character.
#include "obd/Obdparam.h"

class TOBDTextParam : public TOBDParam {
public:
    explicit TOBDTextParam(const TOBDParamInfo& info) : Info(info) {}

    unsigned GetCode() const override { return Info.code; }
    void SetSupported(uint8_t service, uint8_t basePid, uint32_t mask) override;
    UnicodeString GetName(int index) const override;
    int GetReplySize() const override { return 0; }
    int GetValueCount() const override { return 1; }
    int GetValueSize() const override;
    void GetBinary(void* out) const override;
    UnicodeString GetText(int index) const override { return Text; }
    void SetBinary(const void* data, int size) override;
    int GetCategory() const override { return Info.category; }
    int GetValueKind() const override { return 3; }

    UnicodeString Text;

protected:
    const TOBDParamInfo& Info;
};

// Vehicle information of service 09: the reply's bytes are the text in the ANSI code page.
class TOBDInfoTextParam : public TOBDTextParam {
public:
    using TOBDTextParam::TOBDTextParam;
    bool ParseReply(const UnicodeString& hexText, int pid) override;
};

class TOBDVIN : public TOBDInfoTextParam {
public:
    TOBDVIN();
};

class TOBDCalibrId : public TOBDInfoTextParam {
public:
    TOBDCalibrId();
};

class TOBDCalibrVerify : public TOBDInfoTextParam {
public:
    TOBDCalibrVerify();
};

class TOBDECUName : public TOBDInfoTextParam {
public:
    TOBDECUName();
};

// The adapter's protocol ("ATDP": "AUTO, ISO 15765-4 (CAN 11/500)").
class TOBDProtocol : public TOBDTextParam {
public:
    TOBDProtocol();
    bool ParseReply(const UnicodeString& text, int pid) override;
    UnicodeString GetRequest() const override;
};

// The adapter's version ("ATI": "ELM327 v1.5").
class TOBDVersion : public TOBDTextParam {
public:
    TOBDVersion();
    bool ParseReply(const UnicodeString& text, int pid) override;
    UnicodeString GetRequest() const override;
};
