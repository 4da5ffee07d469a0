# The framework's headers that moved to the folder of their layer: run over a
# tree that still names the old places, e.g.
#   git grep -l 'libmain/' -- '*.h' '*.cpp' | xargs sed -i -E -f scripts/layout-renames.sed
s#"libmain/db/fieldtype\.h"#"libmain/util/fieldtype.h"#g
s#"libmain/records/columntypes\.h"#"libmain/db/columntypes.h"#g
s#"libmain/arm/messection\.h"#"libmain/messages/messection.h"#g
s#"libmain/print/reportsettings\.h"#"libmain/arm/reportsettings.h"#g
s#"libmain/arm/recarmsection\.h"#"libmain/settings/recarmsection.h"#g
s#"libmain/refs/books/#"libmain/books/#g
s#"tests/libmain/refs/books/#"tests/libmain/books/#g
s#"libmain/forms/(compstate|controlvalues|validate|fieldeditors|modalrunner)\.h"#"libmain/comp/\1.h"#g
s#"libmain/records/gui/fldcontrols\.h"#"libmain/comp/fldcontrols.h"#g
s#"libmain/settings/gui/sqlstreditform\.h"#"libmain/forms/sqlstreditform.h"#g
s#"libmain/forms/programstart\.h"#"libmain/start/programstart.h"#g
