// The options record of the parameter-case file and the files of each case.
#pragma once

#include <string_view>

#include "platform/text.h"

// The options of a parameter-case file, as its options record sets them:
// the two flags the case driver keeps for itself and the options it keeps
// in PARNUM (the words named) and PARCHR (the three entity lists).
struct ParOptions {
  int check = 0;            // CHECK: the cases are read, not run
  int parmonly = 0;         // PARMONLY: no base case
  int csv_multiple = 0;     // word 1: one CSV table per case
  int csv_requested = 0;    // word 3
  int gff_requested = 0;    // word 4
  int output_from_v2 = 0;   // word 5: results written from VARIABLES2, not OUTPUTS
  int output_multiple = 0;  // word 6: one listing file per case
  int tmd_requested = 0;    // word 7
  plat::Text<256> csv_list, gff_list, tmd_list;
};

// Decodes the options record (256 characters, blanks outside quotes already
// removed): "$PARAMETERS" alone, or "$PARAMETERS," and comma-separated options
// PARMONLY, CHECK, OUTPUT_FROM=OUTPUTS|VARIABLES2, OUTPUT=SINGLE|MULTIPLE,
// GFF_ENTITIES='...', CSV_OUTPUT=SINGLE|MULTIPLE, CSV_ENTITIES=(...),
// TMD_ENTITIES='...'. CHECK and PARMONLY start at 0; of the other options
// only those given change (the last occurrence wins). Every malformed option
// is reported (severity 3); ierr is the code of the last one (1..7), 8 for a
// record that is no $PARAMETERS record, 0 when all is well.
void PAROPT(std::string_view record, ParOptions& options, int& ierr);

// Builds the file stem of case `case_number` (model8 + "_PAR" + four digits +
// "_" + the case name with its inner blanks, "/" and control characters made
// "-"; the name itself is not changed), re-connects the print unit
// to stem + ".out" when the options ask for one listing per case, and opens
// the CSV table (one per run: model8 + "_PAR.csv"; one per case: stem +
// ".csv") on csv_unit with its heading when CSV output is requested. ierr is
// the status of the open (reported by SOPSQ) or of the heading (reported by
// PARHDC).
void PARFIL(const ParOptions& options, std::string_view model_name, int case_number, plat::TextRef stem,
            std::string_view parnam, int print_unit, int csv_unit, int& ierr);
