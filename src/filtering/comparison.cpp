/*
 * Maps the comparison text stored in a filter entry to the Op that the rest of the filtering code
 * switches on, by testing it against the known texts in turn. The match is exact, so different
 * case or an extra space yields Never instead of a near match.
 */
#include "filtering/comparison.h"

#include "filtering/filterstack.h"

namespace tabulo::filtering {

Op opOf(const QString &comparison)
{
    if (comparison == Comparison::Equal)
        return Op::Equal;
    if (comparison == Comparison::NotEqual)
        return Op::NotEqual;
    if (comparison == Comparison::LessThan)
        return Op::Less;
    if (comparison == Comparison::LessThanOrEqual)
        return Op::LessOrEqual;
    if (comparison == Comparison::GreaterThan)
        return Op::Greater;
    if (comparison == Comparison::GreaterThanOrEqual)
        return Op::GreaterOrEqual;
    if (comparison == Comparison::Between)
        return Op::Between;
    if (comparison == Comparison::IsNull)
        return Op::IsNull;
    if (comparison == Comparison::IsNotNull)
        return Op::IsNotNull;
    if (comparison == Comparison::IsOneOf)
        return Op::IsOneOf;
    if (comparison == Comparison::InBand)
        return Op::InBand;
    if (comparison == Comparison::PossibleDuplicates)
        return Op::PossibleDuplicates;
    // Text typed by hand into the extended dialog's comparison box ends here when it matches none
    // of the names.
    return Op::Never;
}

} // namespace tabulo::filtering
