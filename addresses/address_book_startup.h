#pragma once

#include <string>

namespace lks::addresses {

class TBookList;

// How the address book came to be open at start-up.
struct BookOpening {
    enum class Outcome {
        Loaded,         // read as it was
        SampleCreated,  // there was no book: the sample book was made and saved
        Recovered,      // the file failed to load and was kept under another name
    };
    Outcome outcome = Outcome::Loaded;
    // What the user is told; empty when the book loaded.
    std::string message;
    // Where the file that failed to load now lies; empty when it could not be moved.
    std::string keptAs;
};

// Opens the book's file (FileName) at start-up. A missing book becomes the sample book. A
// file that fails to load is never written over: it is moved aside under its name with
// ".bad" (".bad1", ".bad2"... when taken), the entries that could be read are loaded and
// saved as the book, or the sample book is made when none could, and the message says so.
BookOpening OpenBookAtStartup(TBookList& book);

}  // namespace lks::addresses
