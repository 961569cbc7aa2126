#pragma once
// One stem of a stave with what the recognition steps learn about it. The stem stage fills this
// in.
class CLocStem {};
