// A connection that forwards every slot of the library interface to another
// connection. A wrapper derives from it and overrides only the slots it
// watches; it adds no virtual function, so the slots stay where the tool
// calls them.
#pragma once

#include "library/vemradb.h"

class ForwardingDbConnection : public DbConnection {
public:
    explicit ForwardingDbConnection(DbConnection& target) : target_(target) {}

    int Open(const char* fileName, int mode, int flags) override { return target_.Open(fileName, mode, flags); }
    void Unused1() override { target_.Unused1(); }
    void Unused2() override { target_.Unused2(); }
    int Execute(const char* statement) override { return target_.Execute(statement); }
    int Query(const char* statement, DbResultSet** cursor) override { return target_.Query(statement, cursor); }
    void Unused5() override { target_.Unused5(); }
    void Unused6() override { target_.Unused6(); }
    void Unused7() override { target_.Unused7(); }
    void Unused8() override { target_.Unused8(); }
    // Closes the other connection; disposing of this one is the wrapper's.
    void Close() override { target_.Close(); }

protected:
    ~ForwardingDbConnection() = default;
    DbConnection& target() const { return target_; }

private:
    DbConnection& target_;
};
