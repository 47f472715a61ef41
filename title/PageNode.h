#pragma once

class TitleNodeBase;

// One entry of a list of title pages. The scroller links its two entries into a ring; a collection
// keeps its sub-pages in a plain list and leaves both links null. The page is not owned by the
// entry; entries are owned and freed by the container that made them.
struct PageNode {
    TitleNodeBase* page = nullptr;
    PageNode* next = nullptr;
    PageNode* prev = nullptr;
};
