#pragma once
// Helpers of the dialogs that write a person or an address into its owner's slave table in memory:
// the size check made before a key is asked for, the key request that fails in its own words, and
// the classifier lists shown in object combo boxes.
#include "platform/Types.h"
#include "store/Dsbase.h"

class TObjectComboBox;
class TStrings;

// Raises the store's own field-length error when the text, as stored, does not fit the field.
void CheckFldFits(const TBaseTbl* table, TFldId id, const UnicodeString& text);
// A new key of the table from the server; a failed request raises its own text.
int RequestSlaveKey(TTblId table);
// The items sorted by text, each with its object; no item is current afterwards.
void FillObjectCombo(TObjectComboBox* combo, const TStrings& items);
