#pragma once

#include "addresses/mem_dataset.h"

#include <memory>
#include <string>
#include <vector>

namespace lks::addresses::testing {

// The return-address store: DESCRIPT and LINE1 to LINE6, 50 characters each.
std::unique_ptr<TMemDataSet> MakeReturnAddresses();

// A small address list: LAST (60), FIRST (30), TAG (1), ID (integer); opened, with one
// record per entry of `people` given as "Last,First,Tag,Id".
std::unique_ptr<TMemDataSet> MakePeople(const std::vector<std::string>& people = {});
void AddPerson(TMemDataSet& ds, const std::string& csv);

// The values of one field for every record of the current order, from the first record on.
std::vector<std::string> Column(TMemDataSet& ds, const std::string& field);

}  // namespace lks::addresses::testing
