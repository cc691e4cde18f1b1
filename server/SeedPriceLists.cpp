// The seeded price lists: real texts of the price-list format, so the demo products are quoted.
// Two production sites (1 Oslo, 2 Shenzhen) and a connector list; limits, a factory curve and
// categories, a minimum order value, a minimum margin, markup, shipping by shipper and the maker's
// share. Written here with bare line feeds; the lists store CR LF.
#include "SeedPriceLists.h"

namespace server {

namespace {

// The factor of the lead time in working days, the same in every list that prices boards: a
// shorter lead time costs more. Stands for "%LEADTIME%" in the lists below.
const char* const kLeadTime = R"PL(<Category id="2" mode="1" min="0.0" max="0.0" list="" >
<CatPrice key="3" >
<Constant id="2" mode="0" min="0.0" max="0.0" list="" aid="2" amode="0" method="1" mid="2" const="1.8" />
</CatPrice>
<CatPrice key="5" >
<Constant id="2" mode="0" min="0.0" max="0.0" list="" aid="2" amode="0" method="1" mid="2" const="1.4" />
</CatPrice>
<CatPrice key="10" >
<Constant id="2" mode="0" min="0.0" max="0.0" list="" aid="2" amode="0" method="1" mid="2" const="1.1" />
</CatPrice>
<ElsePrice>
<Constant id="2" mode="0" min="0.0" max="0.0" list="" aid="2" amode="0" method="1" mid="2" const="1.0" />
</ElsePrice>
</Category>
)PL";

// The "no" attribute, 1, is the number seededPriceList selects by, not the "id" of 101. Parameter
// 258 holds the product types the list accepts: boards (1) and panels (3) are among them, stencils
// (2 and 6) and connectors (35) are not, so those need lists of their own. Category 547 picks a
// factor by layer count, so 4 layers select 1.35, and the lead-time lines put in after it select
// 1.4 for 5 days. "%LEADTIME%" must be followed directly by its line feed: with a trailing space,
// withLeadTime would not find it and the marker would stay in the stored list.
const char* const kStandard = R"PL(<TarnisPriceList id="101" no="1" curr="6" rate="1.0" sid="1" site="Oslo factory" disc="0.05" cid="47" public="Standard" >
<ListName>Standard</ListName>
<ListDescr>Seeded demo prices for site 1</ListDescr>
<HTMLDescr>
<![CDATA[<p>Demo price list</p>]]>
</HTMLDescr>
<Limits>
<Constraint id="258" mode="9" min="0.0" max="0.0" list="1,3,4,5,7,8,24" />
<Constraint id="2" mode="4" min="3.0" max="0.0" list="" />
<Constraint id="3" mode="3" min="1.0" max="10000.0" list="" />
</Limits>
<FactoryStart>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="0" mid="3" const="120.0" />
</FactoryStart>
<FactoryBase>
<CurvePrice id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="2" mid="3" >
<Curve def="1.9" >
<Segment brk="10000.0" icpt="9.5" lin="0" slope="-0.18" />
</Curve>
</CurvePrice>
<Category id="547" mode="1" min="0.0" max="0.0" list="" >
<CatPrice key="2" >
<Constant id="547" mode="0" min="0.0" max="0.0" list="" aid="547" amode="0" method="1" mid="547" const="1.0" />
</CatPrice>
<CatPrice key="4" >
<Constant id="547" mode="0" min="0.0" max="0.0" list="" aid="547" amode="0" method="1" mid="547" const="1.35" />
</CatPrice>
<CatPrice key="8" >
<Constant id="547" mode="0" min="0.0" max="0.0" list="" aid="547" amode="0" method="1" mid="547" const="1.8" />
</CatPrice>
<ElsePrice>
<Constant id="547" mode="0" min="0.0" max="0.0" list="" aid="547" amode="0" method="1" mid="547" const="2.5" />
</ElsePrice>
</Category>
%LEADTIME%
</FactoryBase>
<MOV>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="0" mid="3" const="150.0" />
</MOV>
<RetailStart>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="0" mid="3" const="150.0" />
</RetailStart>
<RetailBase>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="1" mid="3" const="1.45" />
</RetailBase>
<MMV>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="0" mid="3" const="40.0" />
</MMV>
<ShipCosts>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="0" mid="3" const="25.0" />
<Category id="208" mode="0" min="0.0" max="0.0" list="" >
<CatPrice key="4999236" >
<Constant id="96" mode="0" min="0.0" max="0.0" list="" aid="96" amode="0" method="2" mid="96" const="0.3" />
</CatPrice>
<CatPrice key="5460053" >
<Constant id="96" mode="0" min="0.0" max="0.0" list="" aid="96" amode="0" method="2" mid="96" const="0.35" />
</CatPrice>
<ElsePrice>
<Constant id="96" mode="0" min="0.0" max="0.0" list="" aid="96" amode="0" method="2" mid="96" const="0.5" />
</ElsePrice>
</Category>
</ShipCosts>
<TarnisPct>
<Category id="1" mode="0" min="0.0" max="0.0" list="" >
<ElsePrice>
<Constraint id="0" mode="0" min="5.0" max="0.03" list="##TARNIS##" />
</ElsePrice>
</Category>
</TarnisPct>
</TarnisPriceList>
)PL";

// This is list 21, laid out like kStandard but with its own curve, start costs, minimum order
// value and retail factor (1.6 against 1.45). The layer factors, shipping costs and minimum margin
// are copies of those in kStandard, so a change meant for both sites must be made in both texts;
// only the lead-time factor is shared. The limit on parameter 2 starts at 10 working days here,
// against 3 in Oslo, so the shared entries for 3 and 5 days lie below what this list accepts. The
// retail start of 112.5 is 1.25 times the factory start of 90, the same ratio as 150 to 120 in
// kStandard.
const char* const kShenzhen = R"PL(<TarnisPriceList id="121" no="21" curr="6" rate="1.0" sid="2" site="Shenzhen factory" disc="0.00" cid="86" public="Economy" >
<ListName>Shenzhen standard</ListName>
<ListDescr>Seeded demo prices for site 2</ListDescr>
<HTMLDescr>
<![CDATA[<p>Demo price list</p>]]>
</HTMLDescr>
<Limits>
<Constraint id="258" mode="9" min="0.0" max="0.0" list="1,3,4,5,7,8,24" />
<Constraint id="2" mode="4" min="10.0" max="0.0" list="" />
<Constraint id="3" mode="3" min="1.0" max="10000.0" list="" />
</Limits>
<FactoryStart>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="0" mid="3" const="90.0" />
</FactoryStart>
<FactoryBase>
<CurvePrice id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="2" mid="3" >
<Curve def="1.2" >
<Segment brk="10000.0" icpt="6.0" lin="0" slope="-0.22" />
</Curve>
</CurvePrice>
<Category id="547" mode="1" min="0.0" max="0.0" list="" >
<CatPrice key="2" >
<Constant id="547" mode="0" min="0.0" max="0.0" list="" aid="547" amode="0" method="1" mid="547" const="1.0" />
</CatPrice>
<CatPrice key="4" >
<Constant id="547" mode="0" min="0.0" max="0.0" list="" aid="547" amode="0" method="1" mid="547" const="1.35" />
</CatPrice>
<CatPrice key="8" >
<Constant id="547" mode="0" min="0.0" max="0.0" list="" aid="547" amode="0" method="1" mid="547" const="1.8" />
</CatPrice>
<ElsePrice>
<Constant id="547" mode="0" min="0.0" max="0.0" list="" aid="547" amode="0" method="1" mid="547" const="2.5" />
</ElsePrice>
</Category>
%LEADTIME%
</FactoryBase>
<MOV>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="0" mid="3" const="100.0" />
</MOV>
<RetailStart>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="0" mid="3" const="112.5" />
</RetailStart>
<RetailBase>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="1" mid="3" const="1.6" />
</RetailBase>
<MMV>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="0" mid="3" const="40.0" />
</MMV>
<ShipCosts>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="0" mid="3" const="25.0" />
<Category id="208" mode="0" min="0.0" max="0.0" list="" >
<CatPrice key="4999236" >
<Constant id="96" mode="0" min="0.0" max="0.0" list="" aid="96" amode="0" method="2" mid="96" const="0.3" />
</CatPrice>
<CatPrice key="5460053" >
<Constant id="96" mode="0" min="0.0" max="0.0" list="" aid="96" amode="0" method="2" mid="96" const="0.35" />
</CatPrice>
<ElsePrice>
<Constant id="96" mode="0" min="0.0" max="0.0" list="" aid="96" amode="0" method="2" mid="96" const="0.5" />
</ElsePrice>
</Category>
</ShipCosts>
<TarnisPct>
<Category id="1" mode="0" min="0.0" max="0.0" list="" >
<ElsePrice>
<Constraint id="0" mode="0" min="5.0" max="0.03" list="##TARNIS##" />
</ElsePrice>
</Category>
</TarnisPct>
</TarnisPriceList>
)PL";

// Connectors come from the Shenzhen stock: each connector product carries its own price per 1000
// pieces in RMB (parameter 482, made by the connector chooser or the off-the-shelf tab), which the
// factory rate turns into dollars; retail adds the markup and shipping.
const char* const kConnectors = R"PL(<TarnisPriceList id="113" no="13" curr="6" rate="0.1527" sid="2" site="Shenzhen factory" disc="0.00" cid="86" public="Connectors" >
<ListName>Connectors</ListName>
<ListDescr>Connectors from stock, priced by the price per 1000 pieces each connector product carries</ListDescr>
<HTMLDescr>
<![CDATA[<p>Pin headers and terminal blocks from the Shenzhen stock, shipped within 10 working days.</p>]]>
</HTMLDescr>
<Limits>
<Constraint id="258" mode="9" min="0.0" max="0.0" list="35" />
<Constraint id="3" mode="3" min="1.0" max="1000000.0" list="" />
</Limits>
<FactoryStart>
</FactoryStart>
<FactoryBase>
<Constraint id="482" mode="0" min="0.0" max="0.0" list="" />
</FactoryBase>
<RetailStart>
</RetailStart>
<RetailBase>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="1" mid="3" const="1.25" />
</RetailBase>
<ShipCosts>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="0" mid="3" const="12.0" />
</ShipCosts>
</TarnisPriceList>
)PL";

}  // namespace

// Builds the text on each call from the constants above. Seeding stores the result as it is,
// without the pass through TtrnPriceList that the lists in SeedQuotes.cpp get, so the spacing and
// attribute order typed above are what reaches the database. Seeding runs once per database,
// guarded by rows in its settings table, so an edit to these texts shows up in newly seeded
// databases and leaves the lists already stored as they are.
QString seededPriceList(int listNo) {
  // The numbers tested are the "no" attributes of the texts, and they must stay in step with the
  // listno values the seeding inserts. Lists 27, 31 and 33 end in the null pointer here because
  // seededQuotePriceList makes them.
  const char* text = listNo == 1 ? kStandard : listNo == 21 ? kShenzhen : listNo == 13 ? kConnectors : nullptr;
  // An unknown number gives a null QString, for which isEmpty() is true, so a caller can tell it
  // from a list.
  if (!text) return {};
  // The lead-time lines go in first, for two reasons: the marker is matched together with a bare
  // line feed, which "\r\n" would no longer match, and the inserted lines have bare line feeds of
  // their own that need converting too. The constants must hold no CR themselves, or a line would
  // end in "\r\r\n".
  return withLeadTime(QString::fromUtf8(text)).replace(QLatin1String("\n"), QLatin1String("\r\n"));
}

// Takes the list by value, so the caller's string stays unchanged. A text without the marker, such
// as kConnectors, comes back as it was. SeedQuotes.cpp also calls this for its own templates,
// likewise before it converts the line ends.
QString withLeadTime(QString list) {
  // The marker's line feed is replaced along with it because kLeadTime ends in one; otherwise an
  // empty line would follow the inserted "</Category>".
  return list.replace(QLatin1String("%LEADTIME%\n"), QString::fromUtf8(kLeadTime));
}

}  // namespace server
