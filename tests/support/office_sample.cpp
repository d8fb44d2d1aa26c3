// The second demonstration project "OFFICE": the estimate of a two-storey
// office building of about 1,100 m2, its resource library, its packages and
// their subcontractors, kept as readable tables that the builder parses.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fixture_builder.h"  // beside this file

namespace fixture {

namespace {

// Resources: code | type | description | unit | rate | package | build-up
// (code:quantity, composites only).
const char kOfficeResources[] = R"(
LA10|LA|General operative|hr|18.50||
LA20|LA|Bricklayer|hr|26.00|BRICK|
LA21|LA|Bricklayer's labourer|hr|18.50|BRICK|
LA30|LA01|Concretor|hr|21.00|GROUND|
LA40|LA02|Groundworker|hr|19.50|GROUND|
MA10|MA|Ready-mixed concrete C25/30|m3|112.00|GROUND|
MA11|MA|Ready-mixed concrete C32/40|m3|121.00|GROUND|
MA12|MA|Blinding concrete GEN1|m3|98.00|GROUND|
MA20|MA|Facing bricks|1000|620.00|BRICK|
MA21|MA|Dense concrete blocks 140 mm|m2|11.80|BRICK|
MA22|MA|Aircrete blocks 100 mm|m2|9.60|BRICK|
MA23|MA|Mortar, designation iii|m3|165.00|BRICK|
MA24|MA|Wall ties and insulation retainers|m2|1.40|BRICK|
MA25|MA|Full-fill cavity insulation 100 mm|m2|9.20|BRICK|
MA30|MA01|High-yield reinforcement bar|t|910.00|GROUND|
MA31|MA01|Fabric reinforcement A393|m2|7.40|GROUND|
PE10|PE|360 degree excavator 13 t|hr|48.00|GROUND|
PE11|PE|Dumper 6 t|hr|22.00|GROUND|
PE20|PE|Concrete pump|hr|95.00|GROUND|
SC10|SC|Skip hire|nr|265.00||
FDN01|+|Concrete C25/30 in strip foundations|m3||| MA10:1.05, LA30:1.5, PE11:0.2
BED01|+|Concrete C32/40 in ground bearing slab|m3||| MA11:1.05, LA30:1.2, PE20:0.1
EXC01|+|Excavation by machine, dispose off site|m3||| PE10:0.12, PE11:0.12, LA40:0.2
FAC01|+|Half brick wall in facings|m2||| LA20:1.6, LA21:0.8, MA20:0.062, MA23:0.022
BLK01|+|Blockwork 140 mm dense|m2||| LA20:0.9, LA21:0.45, MA21:1.0, MA23:0.012
INS01|+|Cavity insulation and ties|m2||| LA21:0.1, MA24:1.0, MA25:1.05
)";

// S | code | section name
// I | ref | unit | quantity | rate | package | cost code | description
//     (lines separated by " / "; the package "*" leaves the item to our own
//     labour, an empty package with a rate workup distributes its resources)
// Q | dimension description | quantity   (the item's quantity workup)
// R | resource code | quantity           (the item's rate workup)
const char kOfficeBill[] = R"(
S|A|Preliminaries
I|A1|wk|36|1450.00|*|LA01|Site manager / full time for the contract period
I|A2|wk|36|980.00|*|LA01|Site engineer and setting out
I|A3|wk|36|610.00|*|TM|Site accommodation and welfare / offices, canteen and storage, hire and servicing
I|A4|item|1|4800.00|*|TM|Erect and dismantle site accommodation
I|A5|wk|36|140.00|*|PO|Temporary electrics and water
I|A6|m|186|21.50|SCAFF|SC|Site hoarding 2.4 m high / painted plywood on timber posts
I|A7|m2|1240|14.80|SCAFF|SC|Independent tied scaffold / to elevations, hire for 16 weeks
I|A8|wk|16|95.00|SCAFF|SC|Scaffold inspections and changes
I|A9|m2|420|6.20|SCAFF|SC|Loading bays and protection fans
I|A10|wk|36|185.00|*|PE|Skips and waste management
I|A11|item|1|3200.00|*|LA|Final builder's clean before handover
I|A12|wk|36|120.00|*|PO|Small plant and tools
I|A13|wk|36|75.00|*|LA|Security and site lighting
S|B|Substructure
I|B1|m2|1150|2.40|GROUND|PE|Clear site vegetation / and strip topsoil 150 mm, stockpile on site
I|B2|m3|||||Excavate foundation trenches / not exceeding 2.00 m deep / starting at reduced level
Q|Grid lines 1 and 5, 2 x 44.20 x 0.75 x 1.10|72.93
Q|Grid lines A and D, 2 x 25.00 x 0.75 x 1.10|41.25
Q|Internal spine wall, 44.20 x 0.60 x 1.00|26.52
R|EXC01|1
I|B3|m3|||||Concrete C25/30 in foundations / strip foundations, poured against excavated faces
Q|Grid lines 1 and 5|49.73
Q|Grid lines A and D|28.13
Q|Internal spine wall|15.91
R|FDN01|1
I|B4|m3|28.5|118.00|GROUND|MA|Blinding concrete GEN1, 50 mm thick / under ground bearing slab
I|B5|m2|1086|4.10|GROUND|MA|Hardcore bed 225 mm thick / Type 1 sub-base, compacted in layers
I|B6|m2|1086|3.20|GROUND|MA|Sand blinding and membrane / 1200 gauge polythene, lapped and taped
I|B7|m3|||||Concrete C32/40 in ground slab / 200 mm thick, power floated finish
Q|Ground floor slab 44.20 x 24.60 x 0.20|217.46
R|BED01|1
I|B8|m2|1086|9.80|GROUND|MA01|Fabric reinforcement A393 / in ground bearing slab, lapped 300 mm
I|B9|m2|1086|11.40|GROUND|MA|Rigid floor insulation 100 mm / under ground bearing slab
I|B10|m|138|14.60|GROUND|MA|Edge insulation 25 mm / to perimeter of slab
I|B11|m2|312|48.00|BRICK|SC|Blockwork 140 mm in foundations / dense blocks, below damp proof course
I|B12|m2|156|62.00|BRICK|SC|Facing brickwork below DPC / in engineering bricks class B
I|B13|m|138|7.80|BRICK|MA|Damp proof course 112 mm / pitch polymer, bedded in mortar
I|B14|m3|18|58.00|GROUND|PE|Disposal of excavated material / off site to licensed tip
I|B15|t|4.2|1280.00|GROUND|MA01|Reinforcement to pad foundations / high-yield bar, cut, bent and fixed
I|B16|nr|16|420.00|GROUND|SC|Concrete pad foundations / 1.5 x 1.5 x 0.8 m, to steel stanchions
I|B17|nr|64|38.00|GROUND|MA|Holding-down bolt assemblies / cast into pad foundations
I|B18|item|1|1850.00|GROUND|LA02|Dewatering of excavations / allow for pumping
I|B19|m2|86|32.00|GROUND|SC|Radon barrier and gas venting / to ground floor
I|B20|m|44|24.00|GROUND|MA|Cavity tray over ground floor slab / at lift pit
S|C|Frame and upper floors
I|C1|t|48.6|1980.00|FRAME|SC|Structural steelwork in columns / universal sections, fabricated and erected
I|C2|t|62.4|1940.00|FRAME|SC|Structural steelwork in beams / universal sections, fabricated and erected
I|C3|t|6.8|2250.00|FRAME|SC|Wind bracing / hollow sections, fabricated and erected
I|C4|nr|142|48.00|FRAME|SC|Connections and end plates / fittings, shop welded, site bolted
I|C5|m2|1086|38.50|FRAME|SC|Composite metal floor decking / 1.0 mm, fixed to steel beams with shear studs
I|C6|m2|1086|46.00|GROUND|SC|Concrete C32/40 in upper floor / composite slab 130 mm thick on metal decking
I|C7|m2|1086|8.20|GROUND|MA01|Fabric reinforcement A252 / in composite floor slab
I|C8|m2|1120|9.80|FRAME|SC|Intumescent paint to steelwork / 60 minutes fire resistance
I|C9|nr|2|6400.00|FRAME|SC|Steel staircase with landings / galvanised, with balustrades and handrails
I|C10|m|38|145.00|FRAME|SC|Steel balustrade to atrium void / with glass infill panels
I|C11|nr|24|85.00|FRAME|SC|Cleats and brackets / for cladding rails
I|C12|m|186|14.20|FRAME|SC|Cladding rails and sheeting rails / cold-rolled sections
I|C13|item|1|2400.00|FRAME|SC|Shop drawings and connection design
I|C14|m2|1086|2.80|*|LA|Power float and cure upper floor slab
I|C15|m|64|68.00|FRAME|SC|Steel lintels and trimmers / to openings in core walls
I|C16|nr|8|240.00|FRAME|SC|Steel plates and fixings / for lift guide rails
S|D|External walls, windows and external doors
I|D1|m2|||||Half brick wall in facing bricks / stretcher bond, flush pointed
Q|North elevation 44.20 x 7.40|327.08
Q|South elevation 44.20 x 7.40|327.08
Q|East and west elevations 2 x 24.60 x 7.40|364.08
Q|Deduct windows and doors|-392.40
R|FAC01|1
I|D2|m2|||||Blockwork 140 mm dense / inner leaf of cavity wall
Q|Inner leaf, as facings|625.84
R|BLK01|1
I|D3|m2|||||Full-fill cavity insulation 100 mm / with stainless steel wall ties
Q|Cavity, as facings|625.84
R|INS01|1
I|D4|m|418|12.60|BRICK|MA|Steel lintels over openings / insulated cavity lintel, 1500 mm average
I|D5|m|236|9.80|BRICK|MA|Cavity closers to jambs and sills
I|D6|m|186|11.20|BRICK|MA|Cavity trays and stop ends / over openings
I|D7|m|128|28.00|BRICK|SC|Movement joints in facing brickwork / with sealant
I|D8|m|94|36.00|BRICK|SC|Reconstituted stone sills / bedded and pointed
I|D9|m|88|65.00|BRICK|SC|Reconstituted stone copings / to parapets
I|D10|m2|186|58.00|BRICK|SC|Blockwork 100 mm aircrete / to internal core walls
I|D11|nr|48|620.00|WINDOWS|SC|Aluminium windows 1800 x 1500 mm / polyester powder coated, double glazed
I|D12|nr|32|540.00|WINDOWS|SC|Aluminium windows 1200 x 1500 mm / polyester powder coated, double glazed
I|D13|nr|12|380.00|WINDOWS|SC|Aluminium windows 600 x 1500 mm / to stairs and toilets
I|D14|m2|96|485.00|WINDOWS|SC|Curtain walling to entrance / stick system, double glazed units
I|D15|nr|1|6800.00|WINDOWS|SC|Automatic sliding entrance doors / with draught lobby screen
I|D16|nr|3|1450.00|WINDOWS|SC|Aluminium single external doors / with panic hardware
I|D17|nr|2|2200.00|WINDOWS|SC|Steel double fire exit doors / with panic bars
I|D18|m|236|18.50|WINDOWS|SC|Window boards / MDF, painted
I|D19|m|420|6.40|WINDOWS|SC|Perimeter sealant to windows / low modulus silicone
I|D20|nr|92|42.00|WINDOWS|SC|Window restrictors / and trickle vents
I|D21|nr|1|3400.00|WINDOWS|SC|Canopy over main entrance / glazed, on steel brackets
I|D22|m2|64|165.00|WINDOWS|SC|Rainscreen cladding panels / to stair core
I|D23|m2|420|12.50|BRICK|SC|Brick cleaning and pointing / on completion
S|E|Roof
I|E1|m2|1120|48.00|ROOF|SC|Single-ply membrane roof covering / on 150 mm insulation and vapour control layer
I|E2|m2|1120|16.50|ROOF|SC|Tapered insulation to falls / average 60 mm
I|E3|m|138|42.00|ROOF|SC|Parapet upstands and flashings / dressed over coping
I|E4|nr|12|185.00|ROOF|SC|Roof outlets 100 mm / with leaf guards
I|E5|m|96|38.00|ROOF|SC|Rainwater pipes 100 mm / aluminium, with fixings
I|E6|nr|2|1450.00|ROOF|SC|Roof access hatches / insulated, with ladder
I|E7|m|138|64.00|ROOF|SC|Edge protection / permanent guard rail to roof perimeter
I|E8|m2|48|72.00|ROOF|SC|Roof walkways / anti-slip membrane
I|E9|nr|6|240.00|ROOF|SC|Upstands for plant and vents / with collars
I|E10|m|44|88.00|ROOF|SC|Gutter to rear elevation / aluminium box gutter
I|E11|item|1|950.00|ROOF|SC|Leak detection survey / and certificate
I|E12|nr|4|320.00|ROOF|SC|Rooflights 1200 x 1200 mm / to stair cores
I|E13|nr|1|1250.00|ROOF|SC|Fall arrest system / eyebolts and anchor posts
S|F|Internal walls, partitions and doors
I|F1|m2|1380|32.50|DRYLINE|SC|Metal stud partitions 100 mm / 1 layer 15 mm board each side
I|F2|m2|420|44.00|DRYLINE|SC|Metal stud partitions 146 mm / 2 layers board each side, 60 minutes fire
I|F3|m2|286|38.00|DRYLINE|SC|Acoustic partitions / to meeting rooms, with mineral wool infill
I|F4|m2|1250|16.80|DRYLINE|SC|Dry lining to external walls / plasterboard on dabs
I|F5|m|640|6.20|DRYLINE|SC|Deflection heads to partitions
I|F6|m2|120|58.00|DRYLINE|SC|Shaft wall to risers / 2 hours fire resistance
I|F7|m2|68|295.00|JOINERY|SC|Glazed office screens / with single doors
I|F8|nr|18|145.00|JOINERY|SC|Door frames and linings / softwood, for single doors
I|F9|nr|14|165.00|JOINERY|SC|Door frames and linings / softwood, for double doors
I|F10|nr|26|95.00|JOINERY|SC|Ironmongery sets to single doors / lever handles, locks, closers
I|F11|nr|12|140.00|JOINERY|SC|Ironmongery sets to double doors
I|F12|nr|22|38.00|JOINERY|SC|Door signage / to fire doors and toilets
I|F13|m|480|12.40|JOINERY|SC|Skirting 150 mm / MDF, primed
I|F14|m|86|48.00|JOINERY|SC|Vanity units / laminated, to toilets
I|F15|nr|1|2800.00|JOINERY|SC|Reception desk / veneered, with worktop
I|F16|nr|2|1950.00|JOINERY|SC|Kitchen units / to tea points, with worktops
I|F17|nr|12|480.00|JOINERY|SC|Toilet cubicles / compact laminate
I|F18|nr|4|620.00|JOINERY|SC|Duct panels / removable, laminate faced
I|F19|nr|1|1800.00|*|LA|Builder's work for services / holes, chases and making good
I|F20|item|1|2400.00|*|LA|Fire stopping / to service penetrations
S|G|Finishes
I|G1|m2|2050|24.50|DRYLINE|SC|Suspended ceilings / mineral fibre tiles 600 x 600 mm, exposed grid
I|G2|m2|180|38.00|DRYLINE|SC|Plasterboard ceilings / to toilets and stairs, on metal furring
I|G3|m2|680|12.80|DRYLINE|SC|Skim coat plaster / to blockwork walls
I|G4|m|240|18.00|DRYLINE|SC|Bulkheads and margins / plasterboard on metal frame
I|G5|m2|1640|38.00|FLOOR|SC|Raised access floor / 600 x 600 mm panels, 150 mm void
I|G6|m2|1520|26.50|FLOOR|SC|Carpet tiles / heavy contract grade
I|G7|m2|210|42.00|FLOOR|SC|Vinyl sheet flooring / to toilets and tea points, with coved skirting
I|G8|m2|96|78.00|FLOOR|SC|Porcelain floor tiles / to reception
I|G9|m2|48|68.00|FLOOR|SC|Entrance matting system / recessed aluminium
I|G10|m2|160|14.50|FLOOR|SC|Sand and cement screed 50 mm / to stairs and toilets
I|G11|nr|64|45.00|FLOOR|SC|Stair nosings / aluminium, contrasting inserts
I|G12|m2|96|48.00|FLOOR|SC|Wall tiling / ceramic, to toilets
I|G13|m2|5400|3.80|DECOR|SC|Emulsion paint to walls / mist coat and two full coats
I|G14|m2|180|4.60|DECOR|SC|Emulsion paint to ceilings / mist coat and two full coats
I|G15|m2|420|9.50|DECOR|SC|Gloss paint to joinery / knot, prime, stop and two coats
I|G16|m|480|2.60|DECOR|SC|Paint skirtings / satin finish
I|G17|m2|240|11.50|DECOR|SC|Paint steelwork to stairs / two coats alkyd
I|G18|m2|420|5.80|DECOR|SC|Wall protection / PVC sheet to corridors
I|G19|item|1|850.00|DECOR|SC|Signage and manifestations / to glazed screens
I|G20|m2|1520|1.20|*|LA|Protection of finishes / until handover
I|G21|m2|96|22.00|DECOR|SC|Anti-graffiti coating / to entrance surrounds
S|H|Services
I|H1|item|1|185000.00|*PS|SC|Provisional sum / mechanical services installation
I|H2|item|1|162000.00|*PS|SC|Provisional sum / electrical services installation
I|H3|item|1|48000.00|*PS|SC|Provisional sum / passenger lift, 8 person
I|H4|item|1|6500.00|*PS|SC|Provisional sum / statutory undertakers' connections
S|J|External works and drainage
I|J1|m|146|52.00|GROUND|SC|Foul drainage 150 mm / in trench 1.25 m deep, bedded and surrounded
I|J2|m|168|48.00|GROUND|SC|Surface water drainage 150 mm / in trench average 1.25 m deep
I|J3|nr|8|980.00|GROUND|SC|Inspection chambers / 1200 mm precast concrete rings, cover and frame
I|J4|nr|4|420.00|GROUND|SC|Rodding eyes and connections
I|J5|nr|1|6800.00|GROUND|SC|Attenuation tank / geocellular, 40 m3
I|J6|nr|1|2450.00|GROUND|SC|Petrol interceptor / class 1, full retention
I|J7|m2|1280|38.00|GROUND|SC|Car park paving / 80 mm concrete block paviours on sub-base
I|J8|m2|420|44.00|GROUND|SC|Footpaths / natural stone paving
I|J9|m|520|18.00|GROUND|SC|Precast concrete kerbs / on concrete foundation
I|J10|m|320|9.50|GROUND|SC|Edgings / to footpaths and planting
I|J11|nr|36|24.00|GROUND|SC|Car park line marking / per bay
I|J12|m|180|65.00|GROUND|SC|Boundary fencing / weldmesh panels 1.8 m high
I|J13|nr|1|3600.00|GROUND|SC|Vehicle barrier / automatic, with card reader
I|J14|m2|640|6.80|GROUND|SC|Topsoil and turfing / 150 mm topsoil, cultivated
I|J15|m2|280|18.00|GROUND|SC|Shrub planting / with mulch
I|J16|nr|12|185.00|GROUND|SC|Trees, extra heavy standard / with stakes and ties
I|J17|nr|8|420.00|GROUND|SC|Bollard lighting columns / excluding cabling
I|J18|nr|2|1800.00|GROUND|SC|Cycle shelters / galvanised steel
I|J19|item|1|1200.00|*|LA|Clear away and make good external works
I|J20|m2|1280|2.20|GROUND|SC|Weed control and maintenance / for 12 months
I|J21|m|120|28.00|GROUND|SC|Ducting for external lighting / 100 mm, in trench
I|J22|nr|4|650.00|GROUND|SC|Soakaways / crate system, with geotextile
I|J23|item|1|2800.00|GROUND|SC|CCTV survey of drainage / with report
)";

// P | code | package name
// B | subcontractor | price factor | discount % | form | address | phone |
//     comment 1 | comment 2
// form: empty (a rate on every line), "L" (one lump sum for the package,
// to spread), and items: "U:ref" left unpriced, "N:ref" included elsewhere,
// "X:ref" excluded (several separated by ";").
const char kOfficePackages[] = R"(
P|SCAFF|Scaffolding and hoarding
B|Highreach Access Ltd|0.96|0||14 Canal Wharf, Leeds LS10 1AB|0113 496 0101|Hire period 16 weeks|
B|Tubeworks Scaffolding|1.04|2.5||Unit 3, Airedale Park, Bradford|01274 496 0102||
B|Summit Access Services|0.91|0|L|22 Mill Lane, Wakefield|01924 496 0103|Lump sum quotation|
P|GROUND|Groundworks, drainage and externals
B|Deepdig Civils Ltd|1.00|0||Pit Farm, Tadcaster Road, York|01904 496 0201||
B|Smithson Plant and Civils|0.95|3.5|U:J5;U:J6|9 Yard Road, Sheffield|0114 496 0202|J5 and J6 not priced|
B|Northfield Groundworks|1.06|0|X:J14;X:J15;X:J16|Northfield House, Harrogate|01423 496 0203|Excl. soft landscaping|
B|Cardale Contractors|1.09|5||41 Station Road, Leeds|0113 496 0204|Prices held 60 days|
P|FRAME|Structural steelwork and metal decking
B|Ironbridge Steel Structures|1.00|0||Forge Lane, Rotherham|01709 496 0301||
B|Calder Fabrications|0.94|2.5|N:C13|Calder Works, Huddersfield|01484 496 0302|C13 included in C1, C2|
B|Pennine Steel Frames|1.07|0||12 Bessemer Way, Sheffield|0114 496 0303||
B|Ashworth Structural|0.98|0|X:C9;X:C10|Ashworth Mill, Halifax|01422 496 0304|Excludes C9 and C10|
P|BRICK|Brickwork and blockwork
B|Cornerstone Masonry|1.00|0||1 Quarry Lane, Leeds|0113 496 0401||
B|Smith Brickwork|0.97|3|U:D9|22 Kiln Street, Wakefield|01924 496 0402|D9 copings not priced|
B|Wharfedale Bricklaying|1.05|0||5 Bridge End, Otley|01943 496 0403||
P|ROOF|Roofing
B|Northern Roofing Ltd|1.00|2.5||12 Slate Row, Bolton|01204 496 0501||
B|Apex Roofs|0.95|0|U:E11|3 Ridge Way, Preston|01772 496 0502|Survey by others|
B|Weatherseal and Co|1.08|5||Unit 7, Dock Road, Hull|01482 496 0503||
B|Membrane Systems North|0.90|0|L|8 Enterprise Way, Leeds|0113 496 0504|Lump sum, all inclusive|
P|WINDOWS|Windows, curtain walling and doors
B|Clearline Glazing|1.00|0||Clearline House, Batley|01924 496 0601||
B|Aire Valley Windows|0.93|2.5|X:D21;X:D22|14 Canal Road, Keighley|01535 496 0602|Excludes D21 and D22|
B|Fenestra Systems|1.06|0|N:D20|Fenestra Park, Doncaster|01302 496 0603|D20 included in windows|
B|Brightside Aluminium|1.12|3||3 Brightside Lane, Sheffield|0114 496 0604||
P|DRYLINE|Drylining, partitions and ceilings
B|Partition Interiors Ltd|1.00|0||7 Kirkstall Road, Leeds|0113 496 0701||
B|Lineal Drylining|0.92|2.5|U:F6|40 Oldham Road, Manchester|0161 496 0702|F6 shaft wall to follow|
B|Ceiling and Partition Co|1.04|0||Unit 12, Bradford Road, Batley|01924 496 0703||
B|Studwall Contracts|0.97|5||9 Foundry Street, Halifax|01422 496 0704||
B|Interior Systems Yorkshire|1.10|0|L|2 Park Square, Leeds|0113 496 0705|Lump sum|
P|JOINERY|Internal doors and joinery
B|Hinge and Frame Joinery|1.00|0|N:F12|8 Mill Yard, Leicester|0116 496 0801|F12 incl. in F10, F11|
B|Oakline Doors|1.05|2.5||15 Timber Walk, Derby|01332 496 0802||
B|Benchmark Joinery|0.94|0|X:F15;X:F16|Benchmark Works, Nottingham|0115 496 0803|Excludes F15 and F16|
P|FLOOR|Raised floors and floor finishes
B|Groundplan Flooring|1.00|0||21 Tenter Street, Leeds|0113 496 0901||
B|Access Floors Direct|0.96|2.5|X:G12|Unit 4, Whitehall Road, Leeds|0113 496 0902|Wall tiling by others|
B|Carpetline Contracts|1.03|0||6 Loom Street, Kidderminster|01562 496 0903||
B|Pennine Tiling|1.11|0|U:G5|88 Halifax Road, Todmorden|01706 496 0904|G5 price to follow|
P|DECOR|Painting and decorating
B|Brushstroke Decorators|1.00|0||12 Chapel Street, Leeds|0113 496 1001||
B|Finecoat Painting|0.93|0|U:G19|3 Paint Works, Castleford|01977 496 1002|G19 not priced|
B|Colourfast Contracts|1.07|5||Colourfast House, Wakefield|01924 496 1003||
)";

// Cuts text at each occurrence of `by` and keeps the empty pieces, so a field keeps its place in a
// row even where its neighbours are blank: "a||b" gives three pieces, the middle one empty. There
// is one piece more than there are separators, so empty text gives a single empty piece, which
// callers have to pass over. `by` must not be empty: find would then match at `at` itself and the
// loop would not move on.
std::vector<std::string> Split(const std::string& text, const std::string& by) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    size_t next = text.find(by, at);
    // The piece is stored before the test for the end, so a row that closes with "|" gets a final
    // empty field. A plain resource row ending in "||" therefore still has its seventh field, the
    // build-up, as an empty one.
    out.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) break;
    // The step is the whole length of the separator, which matters for " / " in the item
    // descriptions: a step of one would leave "/ " at the head of the next piece.
    at = next + by.size();
  }
  return out;
}

// Takes off spaces only, at both ends. A tab or a carriage return counts as content, so the tables
// have to be aligned with spaces.
std::string Trim(const std::string& t) {
  const size_t a = t.find_first_not_of(' ');
  // Text that is empty or all spaces ends here. Past this point find_last_not_of is sure to find a
  // character at `a` or after it, so the length below is at least 1: "  x " gives a = 2, last = 2,
  // length 1.
  if (a == std::string::npos) return "";
  return t.substr(a, t.find_last_not_of(' ') - a + 1);
}

// A blank figure reads as 0, which is what an item measured by its workup or a composite resource
// gets for its quantity or rate. strtod also gives 0 for text that does not begin with a number,
// without any error, so a mistyped figure in a table shows up only as a zero. The tables write a
// decimal point, so the C locale in force must use one as well.
double Figure(const std::string& t) { return t.empty() ? 0.0 : std::strtod(t.c_str(), nullptr); }

// The table's lines split into fields; blank lines dropped.
std::vector<std::vector<std::string>> Rows(const char* table) {
  // The raw string literals open with a line break, so the first line read is empty. It must be
  // dropped here, because OfficeResources takes every row it is given and would turn it into a
  // resource with no code. Fields are left untrimmed; Field does that when one is read.
  std::vector<std::vector<std::string>> out;
  std::istringstream in(table);
  std::string line;
  while (std::getline(in, line))
    if (!Trim(line).empty()) out.push_back(Split(line, "|"));
  return out;
}

// A row may be shorter than its table's layout: fields past its end read as empty, just like blank
// ones. Callers can therefore ask for any column without checking the size first, but they cannot
// tell a missing field from an empty one.
std::string Field(const std::vector<std::string>& row, size_t n) { return n < row.size() ? Trim(row[n]) : ""; }

// The subcontractors' qualifications ("U:ref;X:ref"), by kind.
void ReadForm(const std::string& form, OFFICEQUOTE& q) {
  // An empty form comes out of Split as one empty part, which matches nothing below, so the quote
  // keeps its defaults. Several parts add up: "U:J5;U:J6" puts J5 and J6 in Unpriced.
  for (const std::string& part : Split(form, ";")) {
    const std::string p = Trim(part);
    // "L" stands alone without a ref. It sets the flag here and is then passed over by the length
    // test on the next line.
    if (p == "L") q.LumpSum = true;
    // A qualification needs a letter, a colon and at least one character of ref, three in all. The
    // size is tested first, so p[1] is read only where it exists; a bare "U:" is skipped rather
    // than stored as an empty ref.
    if (p.size() < 3 || p[1] != ':') continue;
    const std::string ref = p.substr(2);
    // The three tests exclude one another, as they look at the same letter. Another letter matches
    // none of them and the part is dropped silently, so a new kind of qualification needs its own
    // line here.
    if (p[0] == 'U') q.Unpriced.push_back(ref);
    if (p[0] == 'N') q.IncludedElsewhere.push_back(ref);
    if (p[0] == 'X') q.Excluded.push_back(ref);
  }
}

}  // namespace

// Turns each row of the resource table into one RESOURCE, in table order. There is no row kind to
// test, so any line that is not blank becomes a resource, and a note put inside the table would
// become one too.
std::vector<RESOURCE> FIXTUREBUILDER::OfficeResources() {
  std::vector<RESOURCE> out;
  for (const auto& row : Rows(kOfficeResources)) {
    // The values are given by position, so their order has to follow the members of RESOURCE. The
    // build-up starts empty and is filled below, for composites only.
    RESOURCE r{Field(row, 0), Field(row, 1), Field(row, 2), Field(row, 3), Figure(Field(row, 4)), Field(row, 5), {}};
    // For a plain resource the seventh field is empty and Split still returns one empty part; that
    // part has no colon and falls out at the size test, which leaves BuildUp empty.
    for (const std::string& part : Split(Field(row, 6), ",")) {
      // The part is trimmed first because the table puts a space after each comma. For FDN01,
      // "MA10:1.05, LA30:1.5, PE11:0.2" gives three pairs, the first being MA10 with 1.05. Text
      // without exactly one colon is ignored. The codes are not checked against the table here.
      const auto pair = Split(Trim(part), ":");
      if (pair.size() == 2) r.BuildUp.push_back({Trim(pair[0]), Figure(Trim(pair[1]))});
    }
    out.push_back(r);
  }
  return out;
}

// Reads the bill as a running list in which a row belongs to what came before it: items go to the
// latest section, and workup rows to the latest item of that section. The order of the rows in the
// table is therefore part of the data, and moving an "I" row without its "Q" and "R" rows hands
// them to another item.
std::vector<SECTION> FIXTUREBUILDER::OfficeSections() {
  std::vector<SECTION> out;
  for (const auto& row : Rows(kOfficeBill)) {
    const std::string kind = Field(row, 0);
    // A section row adds its section and then falls through; as the new section has no items yet,
    // it leaves the loop body at the items.empty() test.
    if (kind == "S") out.push_back({Field(row, 1), Field(row, 2), {}});
    // Rows ahead of the first section have nowhere to go and are skipped. The test also has to
    // stand before out.back(), which is undefined on an empty vector.
    if (out.empty()) continue;
    // The reference is taken afresh for each row, after any push into `out`. One kept from an
    // earlier row could dangle, since adding a section may move the whole vector.
    std::vector<ITEM>& items = out.back().Items;
    if (kind == "I") {
      // A new ITEM for each row starts with empty lines and workups, so nothing carries over from
      // the item before.
      ITEM item;
      item.Ref = Field(row, 1);
      item.Unit = Field(row, 2);
      // Items such as B2 leave quantity and rate blank and get 0 for both; their figures stand in
      // the "Q" and "R" rows that follow. The workup is not added up here.
      item.Quantity = Figure(Field(row, 3));
      item.Rate = Figure(Field(row, 4));
      // The package is kept as written, so "*", "*PS" and an empty field reach WriteSections
      // unchanged.
      item.Subcontract = Field(row, 5);
      item.Cc = Field(row, 6);
      // The separator is a slash with a space on each side, so a slash inside a term stays put. B3
      // gives two lines, "Concrete C25/30 in foundations" and "strip foundations, poured against
      // excavated faces".
      for (const std::string& l : Split(Field(row, 7), " / ")) item.Lines.push_back(Trim(l));
      items.push_back(item);
    }
    // A workup row straight after a section heading has no item to join and is skipped; without
    // this, items.back() would be called on an empty vector. It also keeps such a row from
    // reaching the last item of the section before.
    if (items.empty()) continue;
    // Deductions are entered as negative quantities and kept that way. For D1 the four rows are
    // 327.08, 327.08, 364.08 and -392.40, which come to 625.84, the figure that D2 and D3 repeat
    // as a single row. Changing an opening or an elevation in D1 means changing those two by hand.
    if (kind == "Q") items.back().QuantityWorkup.push_back({Field(row, 1), Figure(Field(row, 2))});
    // The name here is a resource code, not a description, and has to match one in the resource
    // table: B3 names FDN01 with a quantity of 1.
    if (kind == "R") items.back().RateWorkup.push_back({Field(row, 1), Figure(Field(row, 2))});
  }
  return out;
}

// Gives the packages in the plain form that WriteSubcontracts takes, built from OfficeQuotes so
// that both come from the same table and keep the same order.
std::vector<PACKAGE> FIXTUREBUILDER::OfficePackages() {
  std::vector<PACKAGE> out;
  for (const OFFICEPACKAGE& p : OfficeQuotes()) {
    PACKAGE package{p.Code, p.Name, {}};
    // Only the name, discount, address, phone and comments are carried over, with a fixed 0 after
    // the name. The price factor, the lump sum flag and the three lists of refs are left behind,
    // so whoever needs them has to call OfficeQuotes.
    for (const OFFICEQUOTE& q : p.Subbies)
      package.Subbies.push_back({q.Name, 0, q.Discount, q.Address, q.Phone, q.Comment1, q.Comment2});
    out.push_back(package);
  }
  return out;
}

// Reads the package table in the same running way as the bill: a "P" row opens a package and the
// "B" rows after it are its quotes. Unlike OfficePackages it keeps the factor and the parsed form
// of each quote.
std::vector<OFFICEPACKAGE> OfficeQuotes() {
  std::vector<OFFICEPACKAGE> out;
  for (const auto& row : Rows(kOfficePackages)) {
    const std::string kind = Field(row, 0);
    if (kind == "P") out.push_back({Field(row, 1), Field(row, 2), {}});
    // A "P" row has done its work by now and leaves here, as does a "B" row with no package before
    // it, which out.back() below could not take.
    if (kind != "B" || out.empty()) continue;
    // The quote is made anew for each row because ReadForm only sets the flag and appends to the
    // lists; a shared one would pass a lump sum or an excluded ref on to the next subcontractor.
    OFFICEQUOTE q;
    q.Name = Field(row, 1);
    q.Factor = Figure(Field(row, 2));
    // The discount stays a percentage, 2.5 and not 0.025, while the factor above is a plain
    // multiplier such as 0.96.
    q.Discount = Figure(Field(row, 3));
    ReadForm(Field(row, 4), q);
    q.Address = Field(row, 5);
    q.Phone = Field(row, 6);
    q.Comment1 = Field(row, 7);
    q.Comment2 = Field(row, 8);
    out.back().Subbies.push_back(q);
  }
  return out;
}

// Builds the whole OFFICE project: the tables above are parsed and handed to the writers the
// demonstration projects share. Returns nonzero only if all the steps counted in `ok` succeeded.
int FIXTUREBUILDER::WriteOffice() {
  FIXTUREPROJECT& p = CreateProject("OFFICE", "Two-storey office building, Kirkgate", "", true);
  int ok = WriteResources(p, OfficeResources());
  // The call stands before "&& ok" on purpose, here and in the steps below: each writer runs even
  // when an earlier one has failed, and a failure still sticks in `ok`. With "ok &&" in front, the
  // first failure would skip the rest. The door schedule that follows uses F21, the next ref after
  // F20, the last item of section F in the bill; an F21 added to the table would clash with it.
  ok = WriteSections(p, OfficeSections()) && ok;
  // Internal doors through the door schedule, by the count of doors.
  ok = WriteDoorSchedule(p, 6, "F21", "JOINERY", 3, 465.0) && ok;
  ok = WriteSubcontracts(p, OfficePackages()) && ok;
  // The file name is joined straight onto ProjectFolder, which therefore has to end with its own
  // separator. The same holds for the two other files named in this function.
  ok = WriteParms(p.ProjectFolder + "OFFICE.VetSheetParms", SampleVetSheetColumns()) && ok;
  ok = WriteParms(p.ProjectFolder + "OFFICE.SCLISTPARMS", SampleSubcontractListColumns()) && ok;
  ok = WriteSampleSectionParms(p) && ok;
  // Sub-categories of labour and materials that the bill's cost codes use.
  std::string subcategories;
  // Writes all 36 slots, six by six, whether used or not. A record carries no index of its own, so
  // its place comes from the order: slot (c, s) is record c * 6 + s counted from 0, which puts
  // "Reinforcement" at 6. Leaving out the empty ones would shift those after them.
  for (int c = 0; c < 6; ++c)
    for (int s = 0; s < 6; ++s) {
      // Both are reset for every slot, so a slot not named below is written as two empty quoted
      // strings and a zero.
      const char *code = "", *name = "";
      // These codes are the endings of types used in the tables: LA01 and LA02 for labour, MA01
      // for materials. A new ending in the bill or the resources needs a slot here too.
      if (c == 0 && s == 0) code = "01", name = "Supervision";
      if (c == 0 && s == 1) code = "02", name = "Groundworks gang";
      if (c == 1 && s == 0) code = "01", name = "Reinforcement";
      // Each record is three lines: quoted code, quoted name and a figure. The first piece is made
      // a std::string because "+" cannot join a literal to a char pointer.
      subcategories += std::string("\"") + code + "\"\r\n\"" + name + "\"\r\n0.000000\r\n";
    }
  // Binary mode keeps the "\r\n" pairs exactly as built; in text mode Windows would turn each into
  // "\r\r\n".
  std::ofstream(p.ProjectFolder + "OFFICE.Subcategories", std::ios::binary) << subcategories;
  return ok;
}

// Here a failure does stop the work: if WriteDemonstration returns zero, WriteOffice is not called
// and OFFICE is not written. The result is 1 when both succeed, otherwise 0.
int FIXTUREBUILDER::WriteSample() { return WriteDemonstration(true) && WriteOffice(); }

}  // namespace fixture
