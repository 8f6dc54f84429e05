// The base of the libraries that the reliability tests and the benchmark bind
// in place of the stand-in, under its file name, to interrupt or log a run of
// the tool: a connection and a cursor that forward every slot of the library
// interface to the stand-in's own. A derived library overrides the slots it
// watches and calls the base's to forward them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/forwarding_connection.h"
#include "library/vemradb.h"

namespace forwarding {

class ForwardingResultSet : public DbResultSet {
public:
    explicit ForwardingResultSet(DbResultSet* standIn) : standIn_(standIn) {}

    void Unused0() override;
    void Unused1() override;
    bool IsEof() override;
    int GetInt(int column) override;
    const char* GetString(int column) override;
    double GetDouble(int column) override;
    void Unused6() override;
    void MoveNext() override;
    // Releases the stand-in's cursor, then disposes of this one.
    void Release() override;

protected:
    // Virtual, in a slot after the interface's, so that Release disposes of
    // the derived cursor.
    virtual ~ForwardingResultSet() = default;
    DbResultSet* standIn() const { return standIn_; }

private:
    DbResultSet* standIn_;
};

// Forwards to the stand-in's connection as the tool's step connections
// forward to theirs, and disposes of itself when closed.
class ForwardingConnection : public ForwardingDbConnection {
public:
    explicit ForwardingConnection(DbConnection* standIn) : ForwardingDbConnection(*standIn) {}

    // Closes the stand-in's connection, then disposes of this one.
    void Close() override;

protected:
    // Virtual, in a slot after the interface's, so that Close disposes of
    // the derived connection.
    virtual ~ForwardingConnection() = default;
    DbConnection* standIn() const { return &target(); }
};

// Names the stand-in to bind in place of the one in the build tree, for a
// run as a user who may not reach the build tree.
inline constexpr char kStandInVariable[] = "DBUPGRADE_STAND_IN_LIBRARY";

// A new connection from the stand-in's factory (a null pointer when it gives
// none). The stand-in (the file kStandInVariable names, else the one built)
// is bound on the first call; when it cannot be, the process stops with a
// message on standard error.
DbConnection* StandInConnection();

// The engine's plan for `statement` on `connection` as it stands at this
// moment (inside its transaction, if any): the detail column of EXPLAIN
// QUERY PLAN, one entry per row ("SCAN ArOrder", "SEARCH ArOrder USING INDEX
// ..."); no value when the engine refuses to plan it.
std::optional<std::vector<std::string>> QueryPlan(DbConnection& connection, std::string_view statement);

}  // namespace forwarding
