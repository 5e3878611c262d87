// The word dictionary: character table (chartable.h), word list lookup
// (word_find.h, dict_tables.h) and the inverted index (dict_pages.h).
#pragma once

#include "chartable.h"
#include "dict_pages.h"
#include "dict_tables.h"
#include "word_find.h"
