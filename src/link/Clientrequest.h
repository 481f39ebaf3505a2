/*
 * Declares the client's server requests as static functions, together with the counted pointer
 * that owns a request item while it is in use. Each request returns a TSockResult; what else comes
 * back goes out through reference parameters or into the table passed in. TCRequest keeps no
 * changing state, so calls share nothing through it.
 */
#pragma once
#include "link/ClientSocket.h"

#include <atomic>

class TPrimaryTbl;
class TPseudoTbl;
class TRec;
// The fixed int32_t base lets the enum be passed by value here without its list of values.
enum TTblId : int32_t;  // the table ids of the store

// Reference-counted owning pointer; the last holder frees the object.
template <typename T>
class TSmartPtr {
public:
    // Null gets no counter, so an empty holder has nothing to free. Wrap a raw pointer only once:
    // a second holder built from it would start its own count and free the object twice.
    explicit TSmartPtr(T* p = nullptr) : p_(p), count_(p ? new std::atomic<int32_t>(1) : nullptr) {}
    TSmartPtr(const TSmartPtr& o) : p_(o.p_), count_(o.count_)
    {
        if (count_)
            count_->fetch_add(1);
    }
    TSmartPtr& operator=(const TSmartPtr& o)
    {
        if (this != &o) {
            // The copy counts the new object first and releases the old one when it goes out of
            // scope, after the swap.
            TSmartPtr copy(o);
            std::swap(p_, copy.p_);
            std::swap(count_, copy.count_);
        }
        return *this;
    }
    ~TSmartPtr()
    {
        // fetch_sub returns the count before the subtraction, so 1 means the last holder; with two
        // holders the first one sees 2 and frees nothing.
        if (count_ && count_->fetch_sub(1) == 1) {
            delete p_;
            delete count_;
        }
    }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    T* get() const { return p_; }

private:
    T* p_;
    std::atomic<int32_t>* count_;
};

// One function per server request. All run on the GUI thread, wait for their exchange and never throw.
class TCRequest {
public:
    static TSockResult RequestFirstPing();
    static TSockResult RequestPing();
    static TSockResult RequestAuthorisation(const UnicodeString& login, const UnicodeString& password,
                                            int& operatorCode, bool& administrator);
    static TSockResult RequestIdentification(int operatorCode, const UnicodeString& compName, int& compCode);
    static TSockResult RequestRegistration(TPrimaryTbl* table, TRec* record);
    static TSockResult RequestTable(TPrimaryTbl* table);
    static TSockResult RequestPseudoTable(TPseudoTbl* table, const void* parameter);
    static TSockResult RequestLockRecord(TPrimaryTbl* table, int& code);
    static TSockResult RequestCancelLockRecord(TPrimaryTbl* table, int code, bool newRecord);
    static TSockResult RequestNewKey(TTblId tableId, int& key);
    static TSockResult RequestUpdateRecord(TPrimaryTbl* table, int code, int options);
    static TSockResult RequestDeleteRecord(TPrimaryTbl* table, int code);
    static TSockResult RequestCheckUnique(TPrimaryTbl* table, AnsiString value);

    static constexpr const char* ProtocolVersion = "0.83";
};
