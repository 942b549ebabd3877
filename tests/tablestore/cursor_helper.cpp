// A second process for the open-table tests: one command a line on stdin, one
// answer a line on stdout. Engine failures answer "err CODE".
//   open FOLDER TABLE    a session with short lock waits and a cursor on the table
//   strict 0|1           the session's StrictChangeDetection
//   count                the cursor's record count after a refresh
//   names                the NAME field of every record, in the cursor's order
//   lock N / unlock N    a record lock of the open table
//   insert NAME          stores a record under the write lock; answers its number
//   holdwrite / releasewrite, holdop / releaseop
//   begin / commit / rollback    a transaction of the open table
//   close

#include "cursor_support.h"
#include "tablestore/engine_error.h"

#include <iostream>
#include <memory>
#include <sstream>
#include <string>

using namespace lks::tablestore;

namespace {

template <typename Action>
std::string Run(Action action) {
    try {
        return action();
    } catch (const ELksEngineError& e) {
        return "err " + std::to_string(e.Code());
    }
}

}  // namespace

int main() {
    std::unique_ptr<testing::EngineSession> session;
    std::unique_ptr<TDataCursor> cursor;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        std::string answer = Run([&]() -> std::string {
            if (command == "open") {
                std::string folder, table;
                in >> folder >> table;
                session = std::make_unique<testing::EngineSession>(folder);
                cursor = session->OpenCursor(table);
                return "ok";
            }
            if (command == "close") {
                cursor.reset();
                session.reset();
                return "ok";
            }
            if (!cursor) return "no table";
            TDataTable& table = cursor->Table();
            if (command == "strict") {
                int on = 0;
                in >> on;
                session->Session().StrictChangeDetection = on != 0;
                return "ok";
            }
            if (command == "count") {
                cursor->Refresh();
                return std::to_string(cursor->GetRecordCount());
            }
            if (command == "names") {
                std::string names;
                std::vector<std::uint8_t> record(cursor->GetRecordSize());
                cursor->First();
                while (cursor->GetNextRecord(record) == 0)
                    names += testing::TextField(*cursor, 2, record).value_or("-") + ",";
                return names;
            }
            std::uint32_t n = 0;
            if (command == "lock") {
                in >> n;
                // The operation lock a record lock takes ends with the command.
                try {
                    table.LockRecord(n);
                } catch (...) {
                    table.UnlockOperation();
                    throw;
                }
                table.UnlockOperation();
                return "ok";
            }
            if (command == "unlock") {
                in >> n;
                table.UnlockRecord(n);
                return "ok";
            }
            if (command == "insert") {
                std::string name;
                in >> name;
                testing::TableWriter writer(table);
                const std::uint32_t record = writer.Insert({0, name});
                writer.Commit();
                return "ok " + std::to_string(record);
            }
            if (command == "holdwrite") return table.LockWrite(), "ok";
            if (command == "releasewrite") return table.UnlockWrite(), "ok";
            if (command == "holdop") return table.LockOperation(), "ok";
            if (command == "releaseop") return table.UnlockOperation(), "ok";
            if (command == "begin") return table.StartTransaction(), "ok";
            if (command == "commit") return table.Commit(true), "ok";
            if (command == "rollback") return table.Rollback(), "ok";
            return "unknown";
        });
        std::cout << answer << std::endl;
    }
}
